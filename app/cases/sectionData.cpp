#include "app/cases/sectionData.h"

#include "app/cases/caseXmlHelpers.h"
#include "engine/system/console.h"

using VYR::IO::XML::xmlElement;

sectionData::sectionData() { plane = VYR::MATH::plane3<float>(VYR::MATH::point3<float>(1, 0, 0), 0.0f); }

void sectionData::clear()
{
    sectionMeshes.clear();
    contourMeshes.clear();
    workMesh0.clear();
    workMesh1.clear();
    plane = VYR::MATH::plane3<float>(VYR::MATH::point3<float>(1, 0, 0), 0.0f);
    items.clear();
}

bool sectionData::saveToXML(VYR::IO::XML::xmlNode* parent, const std::string& name) const
{
    xmlElement* element = xmlElement(name).connect(parent, true);
    if (element == nullptr)
        return false;
    for (size_t k = 0; k < items.size(); ++k)
        items[k]->saveToXML(element, "SECTION" + std::to_string(k));
    return true;
}

bool sectionData::openFromXML(const xmlElement& element)
{
    items.clear();
    for (const xmlElement* child : caseXml::numberedChildren(element, "SECTION")) {
        auto item = std::make_unique<sectionItem>();
        item->openFromXML(*child);
        items.push_back(std::move(item));
    }
    return true;
}

void sectionData::transform(const VYR::MATH::matrix4<float>& m)
{
    for (auto& item : items)
        item->measures.transform(m);
}

bool sectionData::sectionItem::saveToXML(VYR::IO::XML::xmlNode* parent, const std::string& name) const
{
    xmlElement* element = xmlElement(name).connect(parent, true);
    if (element == nullptr)
        return false;
    // What a reader takes when it is missing is left out: an empty caption,
    // plane type 0, offset 0 and a line without points. A section the tool
    // adds without naming it then takes as few bytes as the fewest a file
    // can give it, so a case of as many sections as "case.xml" can hold
    // saves within that size.
    if (!caption.empty())
        element->setAttribute("Caption", caption);
    if (planeType != 0)
        element->setAttribute("PlaneType", planeType);
    if (offset != 0)
        element->setAttribute("Offset", offset);
    if (!measures.controlPoints.empty())
        measures.saveToXML(element, "MEASURES0");
    return true;
}

bool sectionData::sectionItem::openFromXML(const xmlElement& element)
{
    caption = element.getAttributeValue("Caption");
    offset = 0;
    planeType = 0;
    measures.clear();
    unsigned type = 0;
    if (element.queryUnsignedIntValue("PlaneType", type))
        planeType = type;
    float value = 0;
    if (element.queryFloatValue("Offset", value))
        offset = value;
    for (xmlElement* child : caseXml::childElements(element))
        if (child->getValue() == "MEASURES0") {
            measures.clear();
            measures.openFromXML(*child);
        }
    // Longer lines keep their first points: the view shows each point as a
    // handle with models of its own, so a long one would not open.
    const size_t count = measures.controlPoints.size();
    if (count > MAX_MEASURE_POINTS) {
        measures.controlPoints.resize(MAX_MEASURE_POINTS);
        measures.controlPoints.shrink_to_fit();
        if (measures.currentControlPoint.cV() >= MAX_MEASURE_POINTS)
            measures.currentControlPoint = measures.NONE;
        VYR::SYSTEM::consoleLine("MEASURES0 of " + element.getValue() + ": " + std::to_string(count)
            + " points, the first " + std::to_string(MAX_MEASURE_POINTS) + " kept");
    }
    return true;
}
