#include "app/cases/measurementTeethData.h"

#include "app/cases/caseXmlHelpers.h"

#include <cassert>

using VYR::IO::XML::xmlElement;

bool measurementTeethData::saveToXML(unsigned row, VYR::IO::XML::xmlNode* parent, const std::string& name) const
{
    assert(row < ROWS);
    xmlElement* element = xmlElement(name).connect(parent, true);
    if (element == nullptr)
        return false;
    for (unsigned p = 0; p < TEETH; ++p)
        rows[row][p].saveToXML(element, std::string("M").append(std::to_string(p)));
    return true;
}

bool measurementTeethData::openFromXML(unsigned row, const xmlElement& element)
{
    assert(row < ROWS);
    clearRow(row);
    for (unsigned p = 0; p < TEETH; ++p)
        if (xmlElement* child = caseXml::childElement(element, std::string("M").append(std::to_string(p))))
            rows[row][p].openFromXML(*child);
    return true;
}

void measurementTeethData::clearRow(unsigned row)
{
    assert(row < ROWS);
    for (auto& tooth : rows[row])
        tooth.clear();
}

void measurementTeethData::clearAll()
{
    for (unsigned r = 0; r < ROWS; ++r)
        clearRow(r);
}

void measurementTeethData::transform(const VYR::MATH::matrix4<float>& m)
{
    for (auto& row : rows)
        for (auto& tooth : row)
            tooth.transform(m);
}
