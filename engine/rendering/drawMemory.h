// Drawing that runs short of memory: a cache a frame would build (render
// chunks, normals, a depth-ordered copy) that cannot be allocated is given
// up where it is built, and the builder says so here. The main loop takes
// the report after the frame and lets the window tell the user. Any thread.
#pragma once

namespace VYR::RENDERING {

// Marks that some drawing since the last take ran short of memory.
void reportDrawOutOfMemory();
// Whether drawing ran short of memory since the last take; clears the mark.
bool takeDrawOutOfMemory();

} // namespace VYR::RENDERING
