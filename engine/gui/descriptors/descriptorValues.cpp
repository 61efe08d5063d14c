/*
 * Reads numbers from attributes through a stream fixed to the classic locale, so the global locale
 * cannot change the result, and writes out only after every check has passed.
 */
#include "engine/gui/descriptors/descriptorValues.h"

#include "engine/core/xmlElement.h"

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace VYR::GUI {

bool queryDescriptorInt(const IO::XML::xmlElement& e, const char* name, int& out)
{
    const IO::XML::xmlAttribute* a = e.getAttribute(name);
    if (!a)
        return false;
    std::istringstream in(a->getValue());
    in.imbue(std::locale::classic());
    int v = 0;
    if (!(in >> v))
        return false;
    out = v;
    return true;
}

bool queryDescriptorValue(const IO::XML::xmlElement& e, const char* name, float& out)
{
    const IO::XML::xmlAttribute* a = e.getAttribute(name);
    if (!a)
        return false;
    std::istringstream in(a->getValue());
    in.imbue(std::locale::classic());
    // Read as a double so the range is checked before narrowing: 1e39 parses, but exceeds the
    // float maximum of about 3.4e38 and is refused.
    double v = 0;
    if (!(in >> v) || !std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        return false;
    out = static_cast<float>(v);
    return true;
}

} // namespace VYR::GUI
