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

namespace {

// The tooth of a child named "M" + its number as saveToXML writes it ("M0"
// to "M15", no leading zero); false for any other name.
bool toothOf(const std::string& name, unsigned& tooth)
{
    if (name.size() < 2 || name.size() > 3 || name[0] != 'M' || (name.size() == 3 && name[1] == '0'))
        return false;
    unsigned value = 0;
    for (size_t k = 1; k < name.size(); ++k) {
        if (name[k] < '0' || name[k] > '9')
            return false;
        value = value * 10 + unsigned(name[k] - '0');
    }
    tooth = value;
    return value < measurementTeethData::TEETH;
}

} // namespace

bool measurementTeethData::openFromXML(unsigned row, const xmlElement& element)
{
    assert(row < ROWS);
    clearRow(row);
    // The first child of each tooth's name counts; the children are passed
    // over once for all the teeth.
    std::array<xmlElement*, TEETH> first{};
    for (xmlElement* child : caseXml::childElements(element))
        if (unsigned p = 0; toothOf(child->getValue(), p) && first[p] == nullptr)
            first[p] = child;
    for (unsigned p = 0; p < TEETH; ++p)
        if (first[p] != nullptr)
            rows[row][p].openFromXML(*first[p]);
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
