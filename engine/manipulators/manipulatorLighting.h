// The render states the composite manipulators draw their handles under,
// pushed on construction and popped, in reverse, on destruction: optionally
// a colour material (channel 34) and a material (35), lighting on (3) with
// one directional light 0 from +z (10), and optionally a depth test (74).
#pragma once

#include "engine/core/color.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/simpleStates.h"

namespace VYR::RENDERING {
class renderingContext;
}

namespace VYR::MESH::EDITING::MANIPULATOR {

class manipulatorLighting {
public:
    struct lightColours {
        CORE::color ambient, diffuse, specular;
    };
    // The light of the standard and global manipulators: white diffuse only.
    static const lightColours WHITE_LIGHT;
    // The softer grey light of the plane, arrow and transform gizmos.
    static const lightColours GREY_LIGHT;

    // material null: no material and no colour-material push. colourMaterial
    // is pushed only with a material. depthTest false: no depth state push.
    manipulatorLighting(RENDERING::renderingContext* ctx, const lightColours& light, bool depthTest,
        const RENDERING::RENDERSTATE::materialstate* material = nullptr,
        RENDERING::RENDERSTATE::colorMaterialstate::COLOR_MATERIAL colourMaterial
        = RENDERING::RENDERSTATE::colorMaterialstate::AMBIENT_AND_DIFFUSE);
    ~manipulatorLighting();
    manipulatorLighting(const manipulatorLighting&) = delete;
    manipulatorLighting& operator=(const manipulatorLighting&) = delete;

    // A material with the given front and back colours and shininess 0.
    static void setMaterial(RENDERING::RENDERSTATE::materialstate& m, const CORE::color& emissive,
        const CORE::color& ambient, const CORE::color& diffuse, const CORE::color& specular);

private:
    RENDERING::renderingContext* ctx;
    RENDERING::RENDERSTATE::colorMaterialstate colourMaterialState;
    RENDERING::RENDERSTATE::materialstate materialState;
    RENDERING::RENDERSTATE::lightingstate lighting;
    RENDERING::RENDERSTATE::lightstate light;
    RENDERING::RENDERSTATE::zbufferstate depth;
    bool materialPushed = false, lightingPushed = false, lightPushed = false, depthPushed = false;
};

} // namespace VYR::MESH::EDITING::MANIPULATOR
