/*
 * Each function works on its arguments alone and keeps nothing between calls. toDescriptor() and
 * toStored() are counterparts: the first binds a stored polyline to one mesh for editing, the
 * second writes the edited points back without that link. The others fill a texture storage, set a
 * camera or turn a number into text.
 */
#include "app/tools/measuresToolSupport.h"

#include "app/frame/viewPresets.h"
#include "engine/editing/polylineDescriptor.h"
#include "engine/gui/guiController.h"
#include "engine/rendering/cameraState.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/textureStorage.h"

#include <cstdio>
#include <sstream>

using namespace VYR;
using MESH::EDITING::MODIFIER::polylineDescriptor;

namespace measuresTool {

bool loadPictures(GUI::guiController* gui)
{
    RENDERING::renderingContext* context = gui ? gui->getRenderingContext() : nullptr;
    CORE::textureStorage* textures = context ? context->getTextureStorage() : nullptr;
    // The null checks chain, so a missing controller, context or storage gives false before any
    // load is tried.
    return textures && textures->loadTextureResourceFromResourceFileZip(PICTURE_PACK, "zip", PICTURE_PACK_DESCRIPTOR);
}

void toDescriptor(const polylineDescriptor& stored, MESH::meshInterface* mesh, polylineDescriptor& descriptor)
{
    // The target is emptied before the source is read, so the two must be different objects; the
    // same holds in toStored().
    descriptor.controlPoints.clear();
    descriptor.meshes.clear();
    if (mesh)
        descriptor.meshes.push_back(mesh);
    descriptor.controlPoints.reserve(stored.controlPoints.size());
    // Index 0 replaces the stored mesh index, since the list built above has one entry at most.
    for (const polylineDescriptor::polylineControlPoint& p : stored.controlPoints)
        descriptor.controlPoints.emplace_back(p.position, p.faceIndex, 0u);
    descriptor.currentControlPoint = stored.current();
}

void toStored(const polylineDescriptor& descriptor, polylineDescriptor& stored)
{
    stored.clear();
    stored.controlPoints.reserve(descriptor.controlPoints.size());
    for (const polylineDescriptor::polylineControlPoint& p : descriptor.controlPoints)
        stored.controlPoints.emplace_back(p.position, p.faceIndex, p.meshIndex);
    stored.currentControlPoint = descriptor.current();
}

void lookAtOcclusalSide(RENDERING::cameraState* camera, int arch)
{
    if (!camera)
        return;
    if (arch != 0) {
        setCameraViewPreset(3.0f, 0, camera);
        return;
    }
    using point3f = MATH::point3<float>;
    // The eye looks along the y axis, so the up vector has to lie off that axis; z does.
    camera->initViewMatrix(MATH::matrix4<float>::getLookAtLH(point3f(0, -3, 0), point3f(0, 0, 0), point3f(0, 0, 1)));
}

std::string streamFormat(float value)
{
    std::ostringstream out;
    // For example, 12.34567 becomes "12.3457" and 2.0 becomes "2".
    out << value;
    return out.str();
}

std::string printfFormat(const char* format, float value)
{
    // Text beyond 63 characters is cut off, as the last byte holds the terminator.
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<double>(value));
    return text;
}

} // namespace measuresTool
