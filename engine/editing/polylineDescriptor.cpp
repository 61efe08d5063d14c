/*
 * Holds a polyline's points, meshes and current index, and converts them to and from XML. Each
 * point refers to its mesh by index, and meshOf, faceOf and current turn an index that is out of
 * range into null or NONE, so callers should go through them rather than index the vectors. Saving
 * names the points by position, and loading looks up those same names in order until one is
 * missing.
 */
#include "engine/editing/polylineDescriptor.h"

#include "engine/core/xmlDocument.h"
#include "engine/mesh/meshInterface.h"

#include <limits>
#include <string_view>
#include <unordered_map>

namespace VYR::MESH::EDITING::MODIFIER {

using IO::XML::xmlElement;
using IO::XML::xmlNode;

namespace {

// The first direct child element called name.
xmlElement* childElement(xmlElement& parent, const std::string& name)
{
    for (SYSTEM::linker* child : parent.getSlaves()) {
        xmlNode* node = xmlNode::asNode(child);
        // The type is tested before the name, so the cast below is only reached for elements.
        if (node && node->getType() == IO::XML::XML_ELEMENT && node->getValue() == name)
            return static_cast<xmlElement*>(node);
    }
    return nullptr;
}

} // namespace

bool polylineDescriptor::polylineControlPoint::saveToXML(xmlNode* parent, const std::string& name) const
{
    xmlElement* element = xmlElement(name).connect(parent, true);
    // Nothing is written when no element could be attached, and the answer is still true, so the
    // result does not tell whether the point was saved.
    if (!element)
        return true;
    position.saveToXML(element, "POS", "X", "Y", "Z");
    element->setAttribute("F", faceIndex);
    element->setAttribute("MeshIndex", meshIndex);
    return true;
}

bool polylineDescriptor::polylineControlPoint::openFromXML(xmlElement& element)
{
    // Each part is read into its own variable before the results are combined. Chained with &&, a
    // missing "F" would keep the mesh index and position from being read.
    const bool face = element.queryUnsignedIntValue("F", faceIndex);
    const bool mesh = element.queryUnsignedIntValue("MeshIndex", meshIndex);
    xmlElement* pos = childElement(element, "POS");
    const bool at = pos && position.openFromXML(*pos, "X", "Y", "Z");
    return face && mesh && at;
}

polylineDescriptor::polylineDescriptor() = default;

polylineDescriptor::polylineDescriptor(const polylineDescriptor& other)
    : controlPoints(other.controlPoints)
    , meshes(other.meshes)
    , currentControlPoint(other.currentControlPoint.cV())
{
}

polylineDescriptor& polylineDescriptor::operator=(const polylineDescriptor& other)
{
    if (this == &other)
        return *this;
    // The index is assigned last because that runs its delegates, which then already find the new
    // meshes and points.
    meshes = other.meshes;
    controlPoints = other.controlPoints;
    currentControlPoint = other.currentControlPoint.cV();
    return *this;
}

void polylineDescriptor::clear()
{
    // Swapping with an empty temporary frees the storage; clear() on the vector would keep its
    // capacity.
    std::vector<polylineControlPoint>().swap(controlPoints);
    std::vector<meshInterface*>().swap(meshes);
    currentControlPoint = NONE;
}

void polylineDescriptor::transform(const MATH::matrix4<float>& m)
{
    for (polylineControlPoint& p : controlPoints)
        p.position = p.position * m;
}

unsigned polylineDescriptor::getNumBytes() const
{
    // Two meshes and ten points give 6936 + 280 + 32 = 7248.
    return 3468u * static_cast<unsigned>(meshes.size()) + 28u * static_cast<unsigned>(controlPoints.size()) + 32u;
}

unsigned polylineDescriptor::getControlPointPositions(
    std::vector<MATH::point3<float>>& positions, std::vector<unsigned>& faces) const
{
    positions.clear();
    faces.clear();
    for (const polylineControlPoint& p : controlPoints) {
        positions.push_back(p.position);
        faces.push_back(p.faceIndex);
    }
    return static_cast<unsigned>(controlPoints.size());
}

void polylineDescriptor::updateControlPoint()
{
    for (unsigned i = 0; i < controlPoints.size(); ++i) {
        meshInterface* mesh = meshOf(i);
        if (!mesh)
            continue;
        float distance = 0;
        MATH::point3<float> closest;
        unsigned face = NONE;
        // Position and face are replaced together and only on success, so a failed query leaves
        // the point's old pair intact.
        if (mesh->getClosestPoint(
                controlPoints[i].position, std::numeric_limits<float>::max(), distance, closest, face)) {
            controlPoints[i].position = closest;
            controlPoints[i].faceIndex = face;
        }
    }
}

std::string polylineDescriptor::controlPointElementName(unsigned k)
{
    // Padding stops at two digits: 7 gives "CP07", 12 gives "CP12" and 100 gives "CP100". Loading
    // builds its lookup names here too, so a change would stop existing documents from being read.
    return (k <= 9 ? "CP0" : "CP") + std::to_string(k);
}

bool polylineDescriptor::saveToXML(xmlNode* parent, const std::string& name) const
{
    xmlElement* element = xmlElement(name).connect(parent, true);
    if (!element)
        return true;
    // NONE is written as its plain number, 4294967295. On loading, it fails the range check like
    // any other index past the points and becomes NONE again.
    element->setAttribute("CurrCP", currentControlPoint.cV());
    for (unsigned k = 0; k < controlPoints.size(); ++k)
        controlPoints[k].saveToXML(element, controlPointElementName(k));
    return true;
}

bool polylineDescriptor::openFromXML(xmlElement& element)
{
    unsigned current = NONE;
    const bool haveCurrent = element.queryUnsignedIntValue("CurrCP", current);
    bool result = haveCurrent;
    // The points are found by name wherever they stand among the children,
    // the first of a name counting. The children are indexed once: looked up
    // one point at a time, a polyline of n points cost n * n / 2 name
    // comparisons.
    std::unordered_map<std::string_view, xmlElement*> byName;
    for (SYSTEM::linker* child : element.getSlaves()) {
        xmlNode* node = xmlNode::asNode(child);
        if (node && node->getType() == IO::XML::XML_ELEMENT)
            byName.emplace(node->getValue(), static_cast<xmlElement*>(node));
    }
    // The first missing name ends the loop, so CP00, CP01 and CP03 yield two points. No count is
    // stored in the element.
    for (unsigned k = 0;; ++k) {
        const auto hit = byName.find(controlPointElementName(k));
        if (hit == byName.end())
            break;
        controlPoints.emplace_back();
        // The read stands left of &&, so later points are still loaded after an incomplete one. An
        // incomplete point is kept too, since dropping it would shift the indices of those behind
        // it.
        result = controlPoints.back().openFromXML(*hit->second) && result;
    }
    // The index is checked against the points read; the result is not.
    if (haveCurrent)
        currentControlPoint = current < controlPoints.size() ? current : NONE;
    return result;
}

meshInterface* polylineDescriptor::meshOf(unsigned i) const
{
    if (i >= controlPoints.size() || controlPoints[i].meshIndex >= meshes.size())
        return nullptr;
    return meshes[controlPoints[i].meshIndex];
}

unsigned polylineDescriptor::faceOf(unsigned i) const
{
    const meshInterface* mesh = meshOf(i);
    // meshOf has already rejected an i past the points, so controlPoints[i] is only reached with a
    // valid i.
    if (!mesh || controlPoints[i].faceIndex >= mesh->fn())
        return NONE;
    return controlPoints[i].faceIndex;
}

unsigned polylineDescriptor::current() const
{
    // Checked at each call because the points can shrink after the index was stored: index 5 with
    // three points left answers NONE, and the field itself is not changed.
    const unsigned c = currentControlPoint.cV();
    return c < controlPoints.size() ? c : NONE;
}

} // namespace VYR::MESH::EDITING::MODIFIER
