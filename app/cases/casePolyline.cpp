/*
 * Keeps a list of control points on the case's meshes, moves them by a matrix, and writes them to
 * and reads them from XML. Saving and reading both take child names from pointElementName(), so a
 * change there alters the file format in both directions and leaves points in existing files
 * unfound.
 */
#include "app/cases/casePolyline.h"

#include "app/cases/caseXmlHelpers.h"
#include "engine/core/xmlElement.h"

using VYR::IO::XML::xmlElement;
using VYR::IO::XML::xmlNode;

void casePolyline::clear()
{
    controlPoints.clear();
    controlPoints.shrink_to_fit();
    currentControlPoint = NONE;
}

void casePolyline::transform(const VYR::MATH::matrix4<float>& m)
{
    for (controlPoint& p : controlPoints)
        p.position = p.position * m;
}

std::string casePolyline::pointElementName(unsigned i) { return (i <= 9 ? "CP0" : "CP") + std::to_string(i); }

bool casePolyline::saveToXML(xmlNode* parent, const std::string& name) const
{
    xmlElement* element = xmlElement(name).connect(parent, true);
    if (element == nullptr)
        return false;
    element->setAttribute("CurrCP", currentControlPoint);
    for (unsigned i = 0; i < controlPoints.size(); ++i) {
        const controlPoint& p = controlPoints[i];
        xmlElement* point = xmlElement(pointElementName(i)).connect(element, true);
        if (point == nullptr)
            return false;
        xmlElement pos("POS");
        pos.setAttribute("X", static_cast<double>(p.position.x));
        pos.setAttribute("Y", static_cast<double>(p.position.y));
        pos.setAttribute("Z", static_cast<double>(p.position.z));
        pos.connect(point, true);
        point->setAttribute("F", p.faceIndex);
        point->setAttribute("MeshIndex", p.meshIndex);
    }
    return true;
}

bool casePolyline::openFromXML(const xmlElement& element)
{
    unsigned current = 0;
    bool ok = element.queryUnsignedIntValue("CurrCP", current);
    // Without "CurrCP" the current point keeps its earlier value, and the points are still read.
    if (ok)
        currentControlPoint = current;
    for (unsigned i = 0;; ++i) {
        const xmlElement* child = caseXml::childElement(element, pointElementName(i));
        // The first gap ends the list: with CP00, CP01 and CP03 present, two points are read.
        if (child == nullptr)
            break;
        controlPoint p;
        const bool face = child->queryUnsignedIntValue("F", p.faceIndex);
        const bool mesh = child->queryUnsignedIntValue("MeshIndex", p.meshIndex);
        const xmlElement* pos = caseXml::childElement(*child, "POS");
        double x = 0, y = 0, z = 0;
        // The chain stops at the first failure: if "Y" is missing, "Z" is not queried and z stays
        // 0.
        const bool position = pos != nullptr && pos->queryDoubleValue("X", x) && pos->queryDoubleValue("Y", y)
            && pos->queryDoubleValue("Z", z);
        p.position = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
        // An incomplete point is added all the same, so the points after it keep their numbers; ok
        // records the failure.
        controlPoints.push_back(p);
        ok = ok && face && mesh && position;
    }
    return ok;
}
