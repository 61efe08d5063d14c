/*
 * Sets up the render states that handles are drawn under and takes them down again when the object
 * goes out of scope. The constructor gives the context's state stack pointers to states held as
 * members and keeps a flag for each push that succeeded; the destructor pops by those flags, last
 * pushed first. The object must therefore be declared before the drawing it covers, and the
 * context must outlive it.
 */
#include "engine/manipulators/manipulatorLighting.h"

#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderingContext.h"

namespace VYR::MESH::EDITING::MANIPULATOR {

namespace RS = RENDERING::RENDERSTATE;

const manipulatorLighting::lightColours manipulatorLighting::WHITE_LIGHT{
    {0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 0}};
// Per channel the three terms add up to 100 + 120 + 20 = 240, still below 255, whereas WHITE_LIGHT
// reaches 255 with its diffuse term alone.
const manipulatorLighting::lightColours manipulatorLighting::GREY_LIGHT{
    {100, 100, 100, 255}, {120, 120, 120, 255}, {20, 20, 20, 0}};

manipulatorLighting::manipulatorLighting(RENDERING::renderingContext* context, const lightColours& colours,
    bool depthTest, const RS::materialstate* material, RS::colorMaterialstate::COLOR_MATERIAL colourMaterial)
    : ctx(context)
    , lighting(true, false)
{
    RS::renderStateStack* states = ctx ? ctx->getRenderStateStack() : nullptr;
    if (!states)
        return;
    // Colour material and material stand or fall together: if the second push fails, the first is
    // popped at once, so the single flag materialPushed is enough for the destructor to pop both.
    if (material) {
        colourMaterialState.set(colourMaterial, RS::colorMaterialstate::FRONT_AND_BACK);
        material->clone(&materialState);
        materialPushed = states->pushState(RS::renderstate::RS_COLOR_MATERIAL, &colourMaterialState, true);
        if (materialPushed && !states->pushState(RS::renderstate::RS_MATERIAL, &materialState, true)) {
            states->popState(RS::renderstate::RS_COLOR_MATERIAL, true);
            materialPushed = false;
        }
    }
    lighting.enabled = true;
    lightingPushed = states->pushState(RS::renderstate::RS_LIGHTING, &lighting, true);
    const MATH::matrix4<float> identity = MATH::matrix4<float>::IDENTITY();
    light.set(0, RS::lightstate::DIRECTIONAL, true, colours.ambient, colours.diffuse, colours.specular, {0, 0, 1},
        {0, 1, 0}, 0, 180, 1, 0, 0, identity, identity, false);
    light.viewFlag = true;
    // The channel is worked out from the light's own index, and the destructor works it out again,
    // so lightSource must not change in between or another channel would be popped.
    lightPushed = states->pushState(RS::renderstate::RS_LIGHT0 + static_cast<int>(light.lightSource), &light, true);
    if (depthTest) {
        depth.enabled = true;
        depthPushed = states->pushState(RS::renderstate::RS_ZBUFFER, &depth, true);
    }
}

manipulatorLighting::~manipulatorLighting()
{
    RS::renderStateStack* states = ctx ? ctx->getRenderStateStack() : nullptr;
    if (!states)
        return;
    if (depthPushed)
        states->popState(RS::renderstate::RS_ZBUFFER, true);
    if (lightPushed)
        states->popState(RS::renderstate::RS_LIGHT0 + static_cast<int>(light.lightSource), true);
    if (lightingPushed)
        states->popState(RS::renderstate::RS_LIGHTING, true);
    if (materialPushed) {
        states->popState(RS::renderstate::RS_MATERIAL, true);
        states->popState(RS::renderstate::RS_COLOR_MATERIAL, true);
    }
}

void manipulatorLighting::setMaterial(RS::materialstate& m, const CORE::color& emissive, const CORE::color& ambient,
    const CORE::color& diffuse, const CORE::color& specular)
{
    m.set(emissive, ambient, diffuse, specular, 0, emissive, ambient, diffuse, specular, 0);
}

} // namespace VYR::MESH::EDITING::MANIPULATOR
