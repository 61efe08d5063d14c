// What the teeth-measures and arch-measures tools share: the copy between
// the case's stored polylines and the editable descriptors the point
// modifiers work on (the section tools store their measures the same way),
// the occlusal view of the measured arch, the number format of their labels
// and the texture pack of their pictures.
#pragma once

#include <string>

namespace VYR::GUI {
class guiController;
}
namespace VYR::MESH {
class meshInterface;
}
namespace VYR::MESH::EDITING::MODIFIER {
struct polylineDescriptor;
}
namespace VYR::RENDERING {
class cameraState;
}

namespace measuresTool {

// The pack of the tools' icons and sample picture, and its descriptor.
constexpr const char* PICTURE_PACK = "measuresToolsRes.zip";
constexpr const char* PICTURE_PACK_DESCRIPTOR = "measuresTools.arc";

// Loads the pack into the controller's texture storage (pictures already
// there keep their first copy). False without a texture storage or pack.
bool loadPictures(VYR::GUI::guiController* gui);

// The stored polyline as a descriptor lying on mesh: the points (position
// and face) and the current point (none when it names no point); the mesh
// list becomes {mesh} (empty for null), so every point names that one mesh.
void toDescriptor(const VYR::MESH::EDITING::MODIFIER::polylineDescriptor& stored, VYR::MESH::meshInterface* mesh,
    VYR::MESH::EDITING::MODIFIER::polylineDescriptor& descriptor);
// The descriptor's points (position, face, mesh index) and current point
// (none when it names no point) into the case's stored polyline; the run-time
// links (meshes, handles) are not kept.
void toStored(const VYR::MESH::EDITING::MODIFIER::polylineDescriptor& descriptor,
    VYR::MESH::EDITING::MODIFIER::polylineDescriptor& stored);

// The view from the occlusal side of the measured arch, eye at distance 3:
// the upper arch (0) from -y with +z up, the lower (1) from +y with -z up.
void lookAtOcclusalSide(VYR::RENDERING::cameraState* camera, int arch);

// A value as a standard output stream writes it by default (six
// significant digits).
std::string streamFormat(float value);
// A value in a printf format with one float conversion ("%3.2f").
std::string printfFormat(const char* format, float value);

} // namespace measuresTool
