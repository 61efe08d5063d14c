// Console diagnostics of the runtime. Every diagnostic line ("slave g\xE0
// presente", the undo stack's push line, ...) goes through one replaceable
// sink: standard output by default, raw single-byte text, one line per call.
#pragma once

#include <functional>
#include <string_view>

namespace VYR::SYSTEM {

// Receives the bytes of one line, its closing '\n' included.
using consoleSink = std::function<void(std::string_view)>;

// Writes the bytes of line followed by '\n' to the current sink, in one call;
// the standard output sink flushes after every line.
void consoleLine(std::string_view line);

// Installs sink and returns the one it replaces; an empty sink restores
// standard output.
consoleSink setConsoleSink(consoleSink sink);

} // namespace VYR::SYSTEM
