/*
 * Holds the fixed-function lighting, light, colour-material and material settings as render
 * states. In each class set() writes the settings, clone() passes them to the target's set(), and
 * render() hands the state to renderOnChannel with the channel it belongs to. Materials can also
 * be filled from a table of presets and be written to or read from XML, where the order of one
 * name list ties the fields to their element names.
 */
#include "engine/rendering/lightingStates.h"

#include "engine/core/xmlElement.h"

#include <array>

namespace VYR::RENDERING::RENDERSTATE {

// ---- lighting -----------------------------------------------------------------
lightingstate::lightingstate()
{
    enabled = true;
    twoSided = false;
}

lightingstate::lightingstate(bool e, bool two) { set(e, two); }

void lightingstate::set(bool e, bool two)
{
    enabled = e;
    twoSided = two;
}

// The target must not be null; it is written without a check, as in the other clone methods here.
void lightingstate::clone(lightingstate* target) const { target->set(enabled, twoSided); }
void lightingstate::render(renderingContext* context) { renderOnChannel(context, RS_LIGHTING); }

// ---- light --------------------------------------------------------------------
lightstate::lightstate()
{
    // Only the matrices and the view flag are assigned here; the other fields keep whatever their
    // own initialisation gives them.
    positionMatrix = matrix4f::IDENTITY();
    viewFlag = false;
    directionMatrix = matrix4f::IDENTITY();
}

lightstate::lightstate(unsigned int source, LIGHT_TYPE type, bool e, color amb, color dif, color spec, point3f dir,
    point3f pos, float exponent, float cutoff, float constant, float linear, float quadratic, const matrix4f& posMatrix,
    const matrix4f& dirMatrix, bool view)
{
    set(source, type, e, amb, dif, spec, dir, pos, exponent, cutoff, constant, linear, quadratic, posMatrix, dirMatrix,
        view);
}

// Replaces every setting passed in but leaves the two camera-space fields as they were. A new
// setting has to be added here, in the constructor and in clone().
void lightstate::set(unsigned int source, LIGHT_TYPE type, bool e, color amb, color dif, color spec, point3f dir,
    point3f pos, float exponent, float cutoff, float constant, float linear, float quadratic, const matrix4f& posMatrix,
    const matrix4f& dirMatrix, bool view)
{
    lightSource = source;
    lightType = type;
    enabled = e;
    ambient = amb;
    diffuse = dif;
    specular = spec;
    direction = dir;
    position = pos;
    spotExponent = exponent;
    spotCutoff = cutoff;
    constantAttenuation = constant;
    linearAttenuation = linear;
    quadraticAttenuation = quadratic;
    positionMatrix = posMatrix;
    directionMatrix = dirMatrix;
    viewFlag = view;
}

void lightstate::clone(lightstate* target) const
{
    target->set(lightSource, lightType, enabled, ambient, diffuse, specular, direction, position, spotExponent,
        spotCutoff, constantAttenuation, linearAttenuation, quadraticAttenuation, positionMatrix.cV(),
        directionMatrix.cV(), viewFlag);
    // set() has no parameters for the camera-space values, so they are copied separately;
    // otherwise the target would keep its earlier ones beside the new position and direction.
    target->cameraSpaceDirection = cameraSpaceDirection;
    target->cameraSpacePosition = cameraSpacePosition;
}

// The sum relies on the light channels following RS_LIGHT0 without gaps: light 5 goes to RS_LIGHT0
// + 5, light 23 to the last one, and light 24 gets -1.
void lightstate::render(renderingContext* context)
{
    // Lights above 23 have no channel of their own.
    renderOnChannel(context, lightSource <= 23 ? RS_LIGHT0 + static_cast<int>(lightSource) : -1);
}

// ---- colour material ----------------------------------------------------------
colorMaterialstate::colorMaterialstate(COLOR_MATERIAL m, FACE_MATERIAL f) { set(m, f); }

void colorMaterialstate::set(COLOR_MATERIAL m, FACE_MATERIAL f)
{
    colorMaterial = m;
    faceMaterial = f;
}

void colorMaterialstate::clone(colorMaterialstate* target) const { target->set(colorMaterial, faceMaterial); }
void colorMaterialstate::render(renderingContext* context) { renderOnChannel(context, RS_COLOR_MATERIAL); }

// ---- material -----------------------------------------------------------------
namespace {

// One row of the preset table. Colours are fractions from 0 to 1 without alpha, while the
// shininess is stored as it will be used, without scaling.
struct materialPreset {
    float ambient[3];
    float diffuse[3];
    float specular[3];
    float shininess;
};

// Rows are selected by the numeric value of MATERIAL_TYPE, so moving or inserting one changes what
// the existing types look like. The array size is also the bound applyPreset checks; raising it
// without adding a row would leave a zeroed, black preset at the end.
constexpr std::array<materialPreset, 24> presets{{
    {{0.0215f, 0.1745f, 0.0215f}, {0.07568f, 0.61424f, 0.07568f}, {0.633f, 0.727811f, 0.633f}, 76.8f},
    {{0.135f, 0.2225f, 0.1575f}, {0.54f, 0.89f, 0.63f}, {0.316228f, 0.316228f, 0.316228f}, 12.8f},
    {{0.05375f, 0.05f, 0.06625f}, {0.18275f, 0.17f, 0.22525f}, {0.332741f, 0.328634f, 0.346435f}, 38.4f},
    {{0.25f, 0.20725f, 0.20725f}, {1.0f, 0.829f, 0.829f}, {0.296648f, 0.296648f, 0.296648f}, 11.264f},
    {{0.1745f, 0.01175f, 0.01175f}, {0.61424f, 0.04136f, 0.04136f}, {0.727811f, 0.626959f, 0.626959f}, 76.8f},
    {{0.1f, 0.18725f, 0.1745f}, {0.396f, 0.74151f, 0.69102f}, {0.297254f, 0.30829f, 0.306678f}, 12.8f},
    {{0.329412f, 0.223529f, 0.027451f}, {0.780392f, 0.568627f, 0.113725f}, {0.992157f, 0.941176f, 0.807843f},
        27.897436f},
    {{0.2125f, 0.1275f, 0.054f}, {0.714f, 0.4284f, 0.18144f}, {0.393548f, 0.271906f, 0.166721f}, 25.6f},
    {{0.25f, 0.25f, 0.25f}, {0.4f, 0.4f, 0.4f}, {0.774597f, 0.774597f, 0.774597f}, 76.8f},
    {{0.19125f, 0.0735f, 0.0225f}, {0.7038f, 0.27048f, 0.0828f}, {0.256777f, 0.137622f, 0.086014f}, 12.8f},
    {{0.24725f, 0.1995f, 0.0745f}, {0.75164f, 0.60648f, 0.22648f}, {0.628281f, 0.555802f, 0.366065f}, 51.2f},
    {{0.19225f, 0.19225f, 0.19225f}, {0.50754f, 0.50754f, 0.50754f}, {0.508273f, 0.508273f, 0.508273f}, 51.2f},
    {{0.0f, 0.0f, 0.0f}, {0.01f, 0.01f, 0.01f}, {0.5f, 0.5f, 0.5f}, 32.0f},
    {{0.0f, 0.1f, 0.06f}, {0.0f, 0.50980392f, 0.50980392f}, {0.50196078f, 0.50196078f, 0.50196078f}, 32.0f},
    {{0.0f, 0.0f, 0.0f}, {0.1f, 0.35f, 0.1f}, {0.45f, 0.55f, 0.45f}, 32.0f},
    {{0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, {0.7f, 0.6f, 0.6f}, 32.0f},
    {{0.0f, 0.0f, 0.0f}, {0.55f, 0.55f, 0.55f}, {0.7f, 0.7f, 0.7f}, 32.0f},
    {{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.6f, 0.6f, 0.5f}, 32.0f},
    {{0.02f, 0.02f, 0.02f}, {0.01f, 0.01f, 0.01f}, {0.4f, 0.4f, 0.4f}, 10.0f},
    {{0.0f, 0.05f, 0.05f}, {0.4f, 0.5f, 0.5f}, {0.04f, 0.7f, 0.7f}, 10.0f},
    {{0.0f, 0.05f, 0.0f}, {0.4f, 0.5f, 0.4f}, {0.04f, 0.7f, 0.04f}, 10.0f},
    {{0.05f, 0.0f, 0.0f}, {0.5f, 0.4f, 0.4f}, {0.7f, 0.04f, 0.04f}, 10.0f},
    {{0.05f, 0.05f, 0.05f}, {0.5f, 0.5f, 0.5f}, {0.7f, 0.7f, 0.7f}, 10.0f},
    {{0.05f, 0.05f, 0.0f}, {0.5f, 0.5f, 0.4f}, {0.7f, 0.7f, 0.04f}, 10.0f},
}};

// A fraction as a byte: times 255 in double, truncated toward zero.
CORE::color fromFractions(const float (&rgb)[3])
{
    // For example 0.5 gives 127.5 and becomes 127, 0.01 gives about 2.55 and becomes 2, and 1.0
    // gives exactly 255. There is no clamping, so table values must stay within 0 to 1.
    auto byte = [](float f) { return static_cast<unsigned char>(static_cast<int>(static_cast<double>(f) * 255.0)); };
    return CORE::color(byte(rgb[0]), byte(rgb[1]), byte(rgb[2]), 255);
}

// The order must match the pointer arrays in saveToXML and openFromXML, front colours at 0 to 3
// and back colours at 4 to 7. The names are also the element names in saved data, so a renamed
// entry would no longer match the colours stored under the old name.
const char* const colourNames[8] = {"FrontEmissive", "FrontAmbient", "FrontDiffuse", "FrontSpecular", "BackEmissive",
    "BackAmbient", "BackDiffuse", "BackSpecular"};

} // namespace

materialstate::materialstate()
{
    // Front and back start out alike. Alpha is not uniformly opaque: emissive and ambient repeat
    // their channel value (10 and 50), while diffuse and specular use 255.
    frontEmissive = color(10, 10, 10, 10);
    frontAmbient = color(50, 50, 50, 50);
    frontDiffuse = color(150, 150, 150, 255);
    frontSpecular = color(255, 255, 255, 255);
    frontShininess = 0.0f;
    backEmissive = color(10, 10, 10, 10);
    backAmbient = color(50, 50, 50, 50);
    backDiffuse = color(150, 150, 150, 255);
    backSpecular = color(255, 255, 255, 255);
    backShininess = 0.0f;
}

void materialstate::set(
    color fe, color fa, color fd, color fs, float fsh, color be, color ba, color bd, color bs, float bsh)
{
    frontEmissive = fe;
    frontAmbient = fa;
    frontDiffuse = fd;
    frontSpecular = fs;
    frontShininess = fsh;
    backEmissive = be;
    backAmbient = ba;
    backDiffuse = bd;
    backSpecular = bs;
    backShininess = bsh;
}

// Takes the five fields of one face by reference, so the same code serves front and back and the
// other face is not touched.
void materialstate::applyPreset(MATERIAL_TYPE type, SYSTEM::field<color>& emissive, SYSTEM::field<color>& ambient,
    SYSTEM::field<color>& diffuse, SYSTEM::field<color>& specular, SYSTEM::field<float>& shininess)
{
    const int index = static_cast<int>(type);
    // A type outside the table leaves all five fields unchanged, with no report to the caller.
    if (index < 0 || index >= static_cast<int>(presets.size()))
        return;
    const materialPreset& p = presets[static_cast<std::size_t>(index)];
    // The table has no emissive column, so any earlier glow is cleared. Alpha is 0 here, whereas
    // fromFractions gives the other three colours an alpha of 255.
    emissive = color(0, 0, 0, 0);
    ambient = fromFractions(p.ambient);
    diffuse = fromFractions(p.diffuse);
    specular = fromFractions(p.specular);
    shininess = p.shininess;
}

void materialstate::setFrontMaterialType(MATERIAL_TYPE type)
{
    applyPreset(type, frontEmissive, frontAmbient, frontDiffuse, frontSpecular, frontShininess);
}

void materialstate::setBackMaterialType(MATERIAL_TYPE type)
{
    applyPreset(type, backEmissive, backAmbient, backDiffuse, backSpecular, backShininess);
}

void materialstate::setFrontAndBackMaterialType(MATERIAL_TYPE type)
{
    setFrontMaterialType(type);
    setBackMaterialType(type);
}

void materialstate::clone(materialstate* target) const
{
    target->set(frontEmissive, frontAmbient, frontDiffuse, frontSpecular, frontShininess, backEmissive, backAmbient,
        backDiffuse, backSpecular, backShininess);
}

void materialstate::render(renderingContext* context) { renderOnChannel(context, RS_MATERIAL); }

bool materialstate::saveToXML(IO::XML::xmlNode* parent, const std::string& name) const
{
    // connect() is called on a temporary, so everything below must go through the pointer it
    // returns.
    IO::XML::xmlElement* element = IO::XML::xmlElement(name).connect(parent, true);
    if (!element)
        return false;
    const SYSTEM::field<color>* colours[8] = {&frontEmissive, &frontAmbient, &frontDiffuse, &frontSpecular,
        &backEmissive, &backAmbient, &backDiffuse, &backSpecular};
    // Colours are written in two groups of four, each followed by the shininess of its face as an
    // attribute of the element itself. openFromXML looks both up by name and does not depend on
    // this order.
    for (int i = 0; i < 4; ++i)
        colours[i]->cV().saveToXML(element, colourNames[i], "Red", "Green", "Blue", "Alpha");
    element->setAttribute("FrontShininess", static_cast<float>(frontShininess));
    for (int i = 4; i < 8; ++i)
        colours[i]->cV().saveToXML(element, colourNames[i], "Red", "Green", "Blue", "Alpha");
    element->setAttribute("BackShininess", static_cast<float>(backShininess));
    return true;
}

bool materialstate::openFromXML(IO::XML::xmlElement& element)
{
    float value = 0.0f;
    // The field is assigned only when the query succeeds, so a missing attribute keeps the current
    // shininess instead of resetting it to 0.
    if (element.queryFloatValue("FrontShininess", value))
        frontShininess = value;
    if (element.queryFloatValue("BackShininess", value))
        backShininess = value;
    SYSTEM::field<color>* colours[8] = {&frontEmissive, &frontAmbient, &frontDiffuse, &frontSpecular, &backEmissive,
        &backAmbient, &backDiffuse, &backSpecular};
    // Starts from the children present, not from the eight names, so a colour without a child
    // element keeps its current value. If a name occurs twice, both are read into the same field
    // in turn.
    for (SYSTEM::linker* slave : element.getSlaves()) {
        // The list holds general linker objects; those that are not elements are skipped.
        auto* child = dynamic_cast<IO::XML::xmlElement*>(slave);
        if (!child)
            continue;
        for (int i = 0; i < 8; ++i) {
            if (child->getValue() == colourNames[i]) {
                // V() gives access to the stored colour itself, so the channels are read straight
                // into the field, where saving only reads through cV().
                colours[i]->V().openFromXML(*child, "Red", "Green", "Blue", "Alpha");
                break;
            }
        }
    }
    // True does not mean that anything was found: an element with no known attribute or child also
    // ends here, with the material unchanged.
    return true;
}

} // namespace VYR::RENDERING::RENDERSTATE
