// XML forms of the points and of matrix4: one attribute per component, whose
// text is the number with six significant digits. Reading converts with the
// attribute's number extraction; float and double round, int truncates.
#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/xmlDocument.h"
#include "engine/math/matrix4.h"
#include "engine/math/point2.h"
#include "engine/math/point3.h"
#include "engine/math/point4.h"

namespace VYR::MATH {

namespace {

using IO::XML::xmlElement;
using IO::XML::xmlNode;

// Appends a copy of an element named elementName with the given attributes
// under parent; false only for a missing parent.
template <class T, size_t N>
bool saveComponents(
    xmlNode* parent, const std::string& elementName, const T (&values)[N], const std::string* const (&names)[N])
{
    // N is deduced from both arrays, so a call whose value and name counts differ does not
    // compile. The element is a local that serves as the pattern for the copy.
    xmlElement element(elementName);
    for (size_t k = 0; k < N; ++k)
        element.setAttribute(*names[k], static_cast<double>(values[k]));
    return element.connect(parent, true) != nullptr;
}

// Every component is read and assigned in order (a failed one keeps its
// value); true only when all were present and numbers.
template <class T> bool readComponent(const xmlElement& element, const std::string& name, T& out)
{
    double v;
    if (!element.queryDoubleValue(name, v)) {
        // A component beyond the float range is held as the infinity of that
        // sign, which the writer gives as "inf" or "-inf": it reads back as it.
        if constexpr (std::is_floating_point_v<T>) {
            // Numeric extraction has already failed here, so the text is compared exactly; other
            // spellings such as "INF" are refused. For int this branch is not compiled, so an
            // infinity in the text counts as a failure.
            const std::string& text = element.getAttributeValue(name);
            if (text == "inf" || text == "-inf") {
                out = static_cast<T>(text[0] == '-' ? -HUGE_VAL : HUGE_VAL);
                return true;
            }
        }
        return false;
    }
    // Each of the three branches below exists because converting a double that does not fit the
    // target type is undefined in C++.
    if constexpr (std::is_same_v<T, int>) {
        // Truncation toward zero, saturated so that no text can overflow the int.
        if (!(v == v))
            return false;
        // Both limits are exact in double, so the clamped value is always convertible: 2.9 gives
        // 2, -2.9 gives -2 and 3e9 gives 2147483647.
        out = static_cast<int>(std::max(-2147483648.0, std::min(2147483647.0, std::trunc(v))));
    } else if (std::is_same_v<T, float> && std::fabs(v) > 3.4028234663852886e38) {
        // Beyond the float range: the infinity of that sign, without an out-of-range conversion.
        out = static_cast<T>(v > 0 ? HUGE_VAL : -HUGE_VAL);
    } else {
        out = static_cast<T>(v);
    }
    return true;
}

} // namespace

template <class T>
bool point2<T>::saveToXML(
    IO::XML::xmlNode* parent, const std::string& elementName, const std::string& nameX, const std::string& nameY) const
{
    // Values and names are paired by position, and that position is also the order in which the
    // attributes are set. The names go as pointers, which avoids copying the strings; they need to
    // live just for this call.
    const T values[2] = {x, y};
    const std::string* const names[2] = {&nameX, &nameY};
    return saveComponents(parent, elementName, values, names);
}
template <class T>
bool point2<T>::openFromXML(IO::XML::xmlElement& element, const std::string& nameX, const std::string& nameY)
{
    // The results are kept in separate variables because chaining the calls with && would skip y
    // after a failed x. A false result can therefore leave the point partly updated.
    const bool okX = readComponent(element, nameX, x);
    const bool okY = readComponent(element, nameY, y);
    return okX && okY;
}

template <class T>
bool point3<T>::saveToXML(IO::XML::xmlNode* parent, const std::string& elementName, const std::string& nameX,
    const std::string& nameY, const std::string& nameZ) const
{
    // The array fixes T as the stored type; saveComponents widens each value to double, which is
    // exact for int and float.
    const T values[3] = {x, y, z};
    const std::string* const names[3] = {&nameX, &nameY, &nameZ};
    return saveComponents(parent, elementName, values, names);
}
template <class T>
bool point3<T>::openFromXML(
    IO::XML::xmlElement& element, const std::string& nameX, const std::string& nameY, const std::string& nameZ)
{
    // With the y attribute missing, x and z still take their new values, y keeps its old one and
    // the result is false.
    const bool okX = readComponent(element, nameX, x);
    const bool okY = readComponent(element, nameY, y);
    const bool okZ = readComponent(element, nameZ, z);
    return okX && okY && okZ;
}

template <class T>
bool point4<T>::saveToXML(IO::XML::xmlNode* parent, const std::string& elementName, const std::string& nameX,
    const std::string& nameY, const std::string& nameZ, const std::string& nameW) const
{
    // The w component goes last in both arrays; moving an entry in one of them alone would store a
    // value under another component's name.
    const T values[4] = {x, y, z, w};
    const std::string* const names[4] = {&nameX, &nameY, &nameZ, &nameW};
    return saveComponents(parent, elementName, values, names);
}
template <class T>
bool point4<T>::openFromXML(IO::XML::xmlElement& element, const std::string& nameX, const std::string& nameY,
    const std::string& nameZ, const std::string& nameW)
{
    // All four reads run before the results are combined, so the outcome of one does not affect
    // whether the others are assigned.
    const bool okX = readComponent(element, nameX, x);
    const bool okY = readComponent(element, nameY, y);
    const bool okZ = readComponent(element, nameZ, z);
    const bool okW = readComponent(element, nameW, w);
    return okX && okY && okZ && okW;
}

template <class T> const char* const* matrix4<T>::defaultAttributeNames()
{
    // Entry k names m[k], and the two digits are k / 4 and k % 4, so m[6] is stored as fM12. The
    // table is static: the pointer stays valid and the caller does not free it.
    static const char* const names[16] = {"fM00", "fM01", "fM02", "fM03", "fM10", "fM11", "fM12", "fM13", "fM20",
        "fM21", "fM22", "fM23", "fM30", "fM31", "fM32", "fM33"};
    return names;
}

template <class T>
bool matrix4<T>::saveToXML(
    IO::XML::xmlNode* parent, const std::string& elementName, const char* const* names) const requires realNumber<T>
{
    // A null table selects the default names. A table supplied by the caller must have 16 entries,
    // since the loop below reads them all without a length. Reading must use the same names as
    // writing.
    if (names == nullptr)
        names = defaultAttributeNames();
    xmlElement element(elementName);
    // float writes through the float form, double through the double form.
    for (int k = 0; k < 16; ++k)
        element.setAttribute(names[k], m[k]);
    return element.connect(parent, true) != nullptr;
}

template <class T>
bool matrix4<T>::saveToXML(const std::string& fileName, const std::string& rootName, const std::string& elementName,
    const char* const* names) const requires realNumber<T>
{
    // The whole tree is built in this local document and released on return, whether or not the
    // write succeeds.
    IO::XML::xmlDocument document;
    IO::XML::xmlComment(" VYR3D matrix ").connect(&document, true);
    IO::XML::xmlDeclaration("1.0", "", "").connect(&document, true);
    // The temporary element is gone at the end of this statement, so the matrix must be attached
    // through the pointer that connect returns, which is the node held in the document.
    xmlElement* root = xmlElement(rootName).connect(&document, true);
    // Leaving here skips the write, so a tree that could not be completed does not reach the file.
    if (root == nullptr || !saveToXML(root, elementName, names))
        return false;
    return document.writeToFile(fileName);
}

template <class T>
bool matrix4<T>::openFromXML(IO::XML::xmlElement& element, const char* const* names) requires realNumber<T>
{
    if (names == nullptr)
        names = defaultAttributeNames();
    // Starts true and turns false at the first failure, after which it cannot become true again.
    bool ok = true;
    // The read stands to the left of &&, so it runs for all 16 entries even after a failure. With
    // the operands swapped, the first bad attribute would leave all later entries unread.
    for (int k = 0; k < 16; ++k)
        ok = readComponent(element, names[k], m[k]) && ok;
    return ok;
}

template <class T>
bool matrix4<T>::openFromXML(const std::string& fileName, const std::string& rootName, const std::string& elementName,
    const char* const* names) requires realNumber<T>
{
    IO::XML::xmlDocument document;
    // Up to the final call the matrix is not touched, so an unreadable file or a missing node
    // leaves it as it was.
    if (!document.readFromFile(fileName))
        return false;
    xmlNode* root = document.findNode(rootName);
    // The type is tested because the search goes by name and returns a general node; only an
    // element is accepted as the root.
    if (root == nullptr || root->getType() != IO::XML::XML_ELEMENT)
        return false;
    // The search for the matrix starts from the root node found above, not from the document.
    xmlNode* node = root->findNode(elementName);
    if (node == nullptr || node->getType() != IO::XML::XML_ELEMENT)
        return false;
    // The cast does no checking of its own and relies on the type test just above. The components
    // are copied into m before the local document, which owns the element, is destroyed.
    return openFromXML(static_cast<xmlElement&>(*node), names);
}

// Lists the explicit instantiations of the save and open members for one component type. A changed
// signature must be changed here as well, or the instantiation no longer matches.
#define VYR_MATH_POINT_XML(T)                                                                                          \
    template bool point2<T>::saveToXML(IO::XML::xmlNode*, const std::string&, const std::string&, const std::string&)  \
        const;                                                                                                         \
    template bool point2<T>::openFromXML(IO::XML::xmlElement&, const std::string&, const std::string&);                \
    template bool point3<T>::saveToXML(                                                                                \
        IO::XML::xmlNode*, const std::string&, const std::string&, const std::string&, const std::string&) const;      \
    template bool point3<T>::openFromXML(                                                                              \
        IO::XML::xmlElement&, const std::string&, const std::string&, const std::string&);                             \
    template bool point4<T>::saveToXML(IO::XML::xmlNode*, const std::string&, const std::string&, const std::string&,  \
        const std::string&, const std::string&) const;                                                                 \
    template bool point4<T>::openFromXML(                                                                              \
        IO::XML::xmlElement&, const std::string&, const std::string&, const std::string&, const std::string&);
// The member templates are defined in this source file, so other sources can link only to the
// types named here. Points are provided for int, float and double; matrices are saved and opened
// for float and double, and the int matrix gets just its default names.
VYR_MATH_POINT_XML(int)
VYR_MATH_POINT_XML(float)
VYR_MATH_POINT_XML(double)
#undef VYR_MATH_POINT_XML

#define VYR_MATH_MATRIX4_XML(T)                                                                                        \
    template const char* const* matrix4<T>::defaultAttributeNames();                                                   \
    template bool matrix4<T>::saveToXML(IO::XML::xmlNode*, const std::string&, const char* const*) const;              \
    template bool matrix4<T>::saveToXML(                                                                               \
        const std::string&, const std::string&, const std::string&, const char* const*) const;                         \
    template bool matrix4<T>::openFromXML(IO::XML::xmlElement&, const char* const*);                                   \
    template bool matrix4<T>::openFromXML(                                                                             \
        const std::string&, const std::string&, const std::string&, const char* const*);
VYR_MATH_MATRIX4_XML(float)
VYR_MATH_MATRIX4_XML(double)
#undef VYR_MATH_MATRIX4_XML
template const char* const* matrix4<int>::defaultAttributeNames();

} // namespace VYR::MATH
