/*
 * Stores the settings of the simple render states and puts them in force while their subtree
 * renders. Constructors with arguments go through set, and clone writes the settings into another
 * object through that object's set. Each render hands its class's channel to renderOnChannel,
 * which pushes the state, renders the children and pops it. The push is made whatever the enabled
 * flag says, so a disabled state still stands in front of an outer one on its channel.
 */
#include "engine/rendering/simpleStates.h"

namespace VYR::RENDERING::RENDERSTATE {

// ---- alpha --------------------------------------------------------------------
alphastate::alphastate(bool e, ALPHA_FUNC f, float ref) { set(e, f, ref); }

void alphastate::set(bool e, ALPHA_FUNC f, float ref)
{
    enabled = e;
    alphaFunc = f;
    alphaRef = ref;
}

// Copies the three settings only; what target holds as a scene node, such as its children, stays.
// target must point to an existing state.
void alphastate::clone(alphastate* target) const { target->set(enabled, alphaFunc, alphaRef); }
void alphastate::render(renderingContext* context) { renderOnChannel(context, RS_ALPHA); }

// ---- blend --------------------------------------------------------------------
blendstate::blendstate(bool e, SRC_BLEND s, DST_BLEND d) { set(e, s, d); }

void blendstate::set(bool e, SRC_BLEND s, DST_BLEND d)
{
    enabled = e;
    srcBlend = s;
    dstBlend = d;
}

void blendstate::clone(blendstate* target) const { target->set(enabled, srcBlend, dstBlend); }
void blendstate::render(renderingContext* context) { renderOnChannel(context, RS_BLEND); }

// ---- cull ---------------------------------------------------------------------
cullstate::cullstate() { enabled = false; }
cullstate::cullstate(bool e, FRONT_FACE_MODE f) { set(e, f); }

void cullstate::set(bool e, FRONT_FACE_MODE f)
{
    enabled = e;
    frontFace = f;
}

void cullstate::clone(cullstate* target) const { target->set(enabled, frontFace); }
void cullstate::render(renderingContext* context) { renderOnChannel(context, RS_CULL); }

// ---- colour buffer ------------------------------------------------------------
colorbufferstate::colorbufferstate() { colorWrite = true; }
colorbufferstate::colorbufferstate(bool write) { set(write); }
void colorbufferstate::set(bool write) { colorWrite = write; }
void colorbufferstate::clone(colorbufferstate* target) const { target->set(colorWrite); }
void colorbufferstate::render(renderingContext* context) { renderOnChannel(context, RS_COLOR_BUFFER); }

// ---- depth buffer -------------------------------------------------------------
zbufferstate::zbufferstate()
{
    // These fields have no initialisers in the class, so their defaults are set here; depthFunc
    // has its own and starts at LEQUAL.
    enabled = true;
    depthWrite = true;
    clearOnApply = false;
    depthNear = 0.0f;
    depthFar = 1.0f;
}

// Delegating to the default constructor first gives depthNear 0 and depthFar 1, which set does not
// touch; the four arguments then replace the other defaults.
zbufferstate::zbufferstate(bool e, DEPTH_FUNC f, bool write, bool clear) : zbufferstate() { set(e, f, write, clear); }

void zbufferstate::set(bool e, DEPTH_FUNC f, bool write, bool clear)
{
    enabled = e;
    depthFunc = f;
    depthWrite = write;
    clearOnApply = clear;
}

void zbufferstate::clone(zbufferstate* target) const
{
    // set carries four of the six settings, so the depth range follows separately. Without that,
    // cloning a state with range 0.2 to 0.8 would leave target on its old range, for example 0 to
    // 1.
    target->set(enabled, depthFunc, depthWrite, clearOnApply);
    target->depthNear = static_cast<float>(depthNear);
    target->depthFar = static_cast<float>(depthFar);
}

void zbufferstate::render(renderingContext* context) { renderOnChannel(context, RS_ZBUFFER); }

// ---- fill mode ----------------------------------------------------------------
wireframestate::wireframestate(FILL_MODE mode) { set(mode); }
void wireframestate::set(FILL_MODE mode) { fillMode = mode; }
void wireframestate::clone(wireframestate* target) const { target->set(fillMode); }
void wireframestate::render(renderingContext* context) { renderOnChannel(context, RS_WIREFRAME); }

// ---- point size ---------------------------------------------------------------
pointSizestate::pointSizestate() { pointSize = 1.0f; }
pointSizestate::pointSizestate(float size) { set(size); }
void pointSizestate::set(float size) { pointSize = size; }
void pointSizestate::clone(pointSizestate* target) const { target->set(pointSize); }
void pointSizestate::render(renderingContext* context) { renderOnChannel(context, RS_POINT_SIZE); }

// ---- fog ----------------------------------------------------------------------
fogState::fogState() : fogColor(100, 100, 100, 255)
{
    enabled = false;
    fogStart = 0.0f;
    fogEnd = 1.0f;
    fogDensity = 0.35f;
}

fogState::fogState(
    bool e, FOG_TYPE type, FOG_MODE mode, const CORE::color& colour, float density, float start, float end)
    : fogState()
{
    set(e, type, mode, colour, density, start, end);
}

// The last three floats come as density, start, end, while the class declares start, end, density.
// Swapped arguments still compile: 0.35, 10, 50 means density 0.35 with start 10 and end 50.
void fogState::set(
    bool e, FOG_TYPE type, FOG_MODE mode, const CORE::color& colour, float density, float start, float end)
{
    enabled = e;
    fogType = type;
    fogMode = mode;
    fogColor = colour;
    fogDensity = density;
    fogStart = start;
    fogEnd = end;
}

void fogState::clone(fogState* target) const
{
    target->set(enabled, fogType, fogMode, fogColor, fogDensity, fogStart, fogEnd);
}

void fogState::render(renderingContext* context) { renderOnChannel(context, RS_FOG); }

// ---- clip plane ---------------------------------------------------------------
clipPlanestate::clipPlanestate()
{
    enabled = false;
    a = 0.0f;
    b = 0.0f;
    c = 0.0f;
    d = 0.0f;
}

clipPlanestate::clipPlanestate(bool e, CLIP_PLANE p, float pa, float pb, float pc, float pd) : clipPlanestate()
{
    set(e, p, pa, pb, pc, pd);
}

// The coefficients are stored as given, without normalising. With 0, 1, 0, -2 a point at y = 1
// gives 1 - 2 = -1 and is clipped, while y = 3 gives 1 and stays.
void clipPlanestate::set(bool e, CLIP_PLANE p, float pa, float pb, float pc, float pd)
{
    enabled = e;
    plane = p;
    a = pa;
    b = pb;
    c = pc;
    d = pd;
}

void clipPlanestate::clone(clipPlanestate* target) const { target->set(enabled, plane, a, b, c, d); }

void clipPlanestate::render(renderingContext* context)
{
    // A plane outside 0 to 5 would land on a channel of another kind.
    const int p = static_cast<int>(plane);
    // PLANE3 gives 180 + 3 = 183. A value of 6 gives -1 instead of 186, and on a channel below 0
    // renderOnChannel renders the children without this state in force.
    renderOnChannel(context, p >= 0 && p <= 5 ? RS_CLIP_PLANE0 + p : -1);
}

} // namespace VYR::RENDERING::RENDERSTATE
