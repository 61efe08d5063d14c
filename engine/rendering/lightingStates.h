// Fixed-function lighting as render states: lighting as a whole, one light,
// the front and back material, and which material colours follow the vertex
// colour. The material also has an XML form, in which the settings file
// keeps the model materials ("MATERIAL", "MATERIAL_BLEND_ANTAGONIST",
// "MATERIAL_BLEND_BASE").
#pragma once

#include "engine/core/colorField.h"
#include "engine/math/mathFields.h"
#include "engine/math/matrix4.h"
#include "engine/math/point3.h"
#include "engine/rendering/renderstate.h"
#include "engine/system/field.h"

#include <string>

namespace VYR::IO::XML {
class xmlNode;
class xmlElement;
} // namespace VYR::IO::XML

namespace VYR::RENDERING::RENDERSTATE {

// Lighting on or off, channel 3. Applying it also fixes the global ambient
// light (0.2, 0.2, 0.2, 1) and specular lighting from an eye at infinity.
class lightingstate : public renderstate {
public:
    lightingstate();
    lightingstate(bool enabled, bool twoSided);
    void set(bool enabled, bool twoSided);
    void clone(lightingstate* target) const;
    void render(renderingContext* context) override;

    SYSTEM::field<bool> enabled;
    // Back faces lit with their normal reversed and the back material.
    SYSTEM::field<bool> twoSided;
};

// One light, channel 10 + lightSource. The stack serves lights 0 to 23, the
// OpenGL back end 0 to 7; a light above 23 renders only its children.
class lightstate : public renderstate {
public:
    using LIGHT_SOURCE = unsigned int;
    enum LIGHT_TYPE : int { DIRECTIONAL = 0, POSITIONAL = 1, ATTENUATION_ONLY = 2 };
    using color = CORE::color;
    using point3f = MATH::point3<float>;
    using matrix4f = MATH::matrix4<float>;

    lightstate();
    lightstate(unsigned int lightSource, LIGHT_TYPE lightType, bool enabled, color ambient, color diffuse,
        color specular, point3f direction, point3f position, float spotExponent, float spotCutoff,
        float constantAttenuation, float linearAttenuation, float quadraticAttenuation, const matrix4f& positionMatrix,
        const matrix4f& directionMatrix, bool viewFlag);
    // Every member but the two camera-space outputs, in member order.
    void set(unsigned int lightSource, LIGHT_TYPE lightType, bool enabled, color ambient, color diffuse, color specular,
        point3f direction, point3f position, float spotExponent, float spotCutoff, float constantAttenuation,
        float linearAttenuation, float quadraticAttenuation, const matrix4f& positionMatrix,
        const matrix4f& directionMatrix, bool viewFlag);
    void clone(lightstate* target) const;
    void render(renderingContext* context) override;

    // The position and direction as the renderer last sent them.
    const point3f& getCameraSpacePosition() const { return cameraSpacePosition; }
    const point3f& getCameraSpaceDirection() const { return cameraSpaceDirection; }

    unsigned int lightSource = 0;
    LIGHT_TYPE lightType = DIRECTIONAL;
    bool enabled = false;
    color ambient{150, 150, 150, 255};
    color diffuse{200, 200, 200, 255};
    color specular{0, 0, 0, 255};
    // Directional light: where the light comes from (sent with w = 0);
    // positional light: the spot direction.
    point3f direction{0, 0, 1};
    point3f position{0, 1, 0};
    float spotExponent = 0.0f;
    float spotCutoff = 180.0f; // degrees; 180 makes a point light
    float constantAttenuation = 1.0f;
    float linearAttenuation = 0.0f;
    float quadraticAttenuation = 0.0f;
    SYSTEM::field<matrix4f> positionMatrix;
    // Whether and how the camera's view enters position and direction.
    SYSTEM::field<bool> viewFlag;
    SYSTEM::field<matrix4f> directionMatrix;
    // Outputs the renderer writes when it applies the light; the position is
    // (0, 0, 0) until a positional application.
    point3f cameraSpaceDirection{0, 0, 1};
    point3f cameraSpacePosition{0, 0, 0};
};

// Which material colours follow the vertex colour, channel 34.
class colorMaterialstate : public renderstate {
public:
    enum COLOR_MATERIAL : int {
        EMISSION = 0,
        AMBIENT = 1,
        DIFFUSE = 2,
        SPECULAR = 3,
        AMBIENT_AND_DIFFUSE = 4,
        OFF = 5
    };
    enum FACE_MATERIAL : int { FRONT = 0, BACK = 1, FRONT_AND_BACK = 2 };

    colorMaterialstate() = default;
    colorMaterialstate(COLOR_MATERIAL colorMaterial, FACE_MATERIAL faceMaterial);
    void set(COLOR_MATERIAL colorMaterial, FACE_MATERIAL faceMaterial);
    void clone(colorMaterialstate* target) const;
    void render(renderingContext* context) override;

    COLOR_MATERIAL colorMaterial = AMBIENT_AND_DIFFUSE;
    FACE_MATERIAL faceMaterial = FRONT_AND_BACK;
};

// Front and back material, channel 35. Shininess is on the 0 to 128 scale.
class materialstate : public renderstate {
public:
    using color = CORE::color;
    // The 24 presets of the widely published table of OpenGL materials.
    enum MATERIAL_TYPE : int {
        EMERALD = 0,
        JADE,
        OBSIDIAN,
        PEARL,
        RUBY,
        TURQUOISE,
        BRASS,
        BRONZE,
        CHROME,
        COPPER,
        GOLD,
        SILVER,
        BLACK_PLASTIC,
        CYAN_PLASTIC,
        GREEN_PLASTIC,
        RED_PLASTIC,
        WHITE_PLASTIC,
        YELLOW_PLASTIC,
        BLACK_RUBBER,
        CYAN_RUBBER,
        GREEN_RUBBER,
        RED_RUBBER,
        WHITE_RUBBER,
        YELLOW_RUBBER,
        MATERIAL_TYPE_COUNT
    };

    materialstate();
    void set(color frontEmissive, color frontAmbient, color frontDiffuse, color frontSpecular, float frontShininess,
        color backEmissive, color backAmbient, color backDiffuse, color backSpecular, float backShininess);
    // A preset on one face: emissive 0, ambient/diffuse/specular from the
    // table (fraction × 255 truncated, alpha 255), shininess as listed. A
    // value outside 0 to 23 changes nothing.
    void setFrontMaterialType(MATERIAL_TYPE type);
    void setBackMaterialType(MATERIAL_TYPE type);
    void setFrontAndBackMaterialType(MATERIAL_TYPE type);
    void clone(materialstate* target) const;
    void render(renderingContext* context) override;

    // Appends an element named name under parent: the four front colours,
    // "FrontShininess", the four back colours, "BackShininess".
    bool saveToXML(IO::XML::xmlNode* parent, const std::string& name) const;
    // Reads the shininess attributes and the colour children present, names
    // compared exactly; others stay. Colours are stored without notifying.
    bool openFromXML(IO::XML::xmlElement& element);

    SYSTEM::field<color> frontEmissive;
    SYSTEM::field<color> frontAmbient;
    SYSTEM::field<color> frontDiffuse;
    SYSTEM::field<color> frontSpecular;
    SYSTEM::field<float> frontShininess;
    SYSTEM::field<color> backEmissive;
    SYSTEM::field<color> backAmbient;
    SYSTEM::field<color> backDiffuse;
    SYSTEM::field<color> backSpecular;
    SYSTEM::field<float> backShininess;

private:
    void applyPreset(MATERIAL_TYPE type, SYSTEM::field<color>& emissive, SYSTEM::field<color>& ambient,
        SYSTEM::field<color>& diffuse, SYSTEM::field<color>& specular, SYSTEM::field<float>& shininess);
};

} // namespace VYR::RENDERING::RENDERSTATE
