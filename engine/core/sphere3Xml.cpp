// The XML form of the sphere: an element holding the radius attribute and
// one child element, the centre, with the attributes "X", "Y", "Z".
#include <cmath>
#include <type_traits>

#include "engine/core/xmlElement.h"
#include "engine/math/sphere3.h"

namespace VYR::MATH {

// Saves a sphere as an element under a given node and restores it from such an element, for the
// three number types instantiated at the end. Both directions carry the radius as a double and
// leave the centre to its own XML methods. Loading sets the radius before it looks for the centre,
// so a false result can come with the radius already replaced.
template <class T>
bool sphere3<T>::saveToXML(IO::XML::xmlNode* parent, const std::string& elementName, const std::string& centerName,
    const std::string& radiusName) const
{
    // The temporary only carries the name; connect returns the element linked under parent, so
    // what follows must go through this pointer.
    IO::XML::xmlElement* element = IO::XML::xmlElement(elementName).connect(parent, true);
    if (!element)
        return false;
    if (!center.saveToXML(element, centerName, "X", "Y", "Z"))
        return false;
    element->setAttribute(radiusName, static_cast<double>(radius));
    return true;
}

template <class T>
bool sphere3<T>::openFromXML(IO::XML::xmlElement& element, const std::string& centerName, const std::string& radiusName)
{
    double value;
    // NaN has to stop here: fmin and fmax ignore a NaN operand, so the int branch would turn it
    // into 2147483647.
    if (!element.queryDoubleValue(radiusName, value) || std::isnan(value))
        return false;
    if constexpr (std::is_same_v<T, int>) {
        // Truncated toward zero, saturated so that no text overflows the int.
        radius = static_cast<int>(std::fmax(-2147483648.0, std::fmin(2147483647.0, std::trunc(value))));
    } else if constexpr (std::is_same_v<T, float>) {
        // Converting a double outside float's range is undefined, so 1e39 becomes infinity and
        // -1e39 negative infinity.
        radius = std::fabs(value) > 3.4028234663852886e38 ? static_cast<float>(value > 0 ? HUGE_VAL : -HUGE_VAL)
                                                          : static_cast<float>(value);
    } else {
        radius = value;
    }
    for (SYSTEM::linker* child : element.getSlaves()) {
        IO::XML::xmlNode* node = IO::XML::xmlNode::asNode(child);
        // The type test makes the downcast valid. The first element with this name decides the
        // result, even when its own reading fails.
        if (node && node->getType() == IO::XML::XML_ELEMENT && node->getValue() == centerName)
            return center.openFromXML(static_cast<IO::XML::xmlElement&>(*node), "X", "Y", "Z");
    }
    return false;
}

template bool sphere3<int>::saveToXML(
    IO::XML::xmlNode*, const std::string&, const std::string&, const std::string&) const;
template bool sphere3<int>::openFromXML(IO::XML::xmlElement&, const std::string&, const std::string&);
template bool sphere3<float>::saveToXML(
    IO::XML::xmlNode*, const std::string&, const std::string&, const std::string&) const;
template bool sphere3<float>::openFromXML(IO::XML::xmlElement&, const std::string&, const std::string&);
template bool sphere3<double>::saveToXML(
    IO::XML::xmlNode*, const std::string&, const std::string&, const std::string&) const;
template bool sphere3<double>::openFromXML(IO::XML::xmlElement&, const std::string&, const std::string&);

} // namespace VYR::MATH
