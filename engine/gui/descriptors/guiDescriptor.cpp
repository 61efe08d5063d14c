// Reading and writing GUI descriptors (".aui"): the document level (root,
// colour table, top-level widgets) for the controller and the widget level
// (common attributes, child elements, nested widgets) for the widget base.
// Class attributes are read and written by each class's openAttrib and
// saveAttrib.
#include "engine/core/xmlDocument.h"
#include "engine/gui/canvas.h"
#include "engine/gui/descriptors/descriptorValues.h"
#include "engine/gui/guiController.h"
#include "engine/system/console.h"
#include "platform/crt/format.h"
#include "platform/res/res.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace VYR::GUI {

using IO::XML::xmlDocument;
using IO::XML::xmlElement;
using IO::XML::xmlNode;

namespace {

// The order must match the colors and setters arrays in widget::openFromXML and the colors array
// in widget::saveToXML: index 2 is the highlighted widget colour in all of them. Reordering one
// alone would store colours under wrong names.
const char* const colorElements[] = {"WIDGET_COLOR_NORMAL", "WIDGET_COLOR_DISABLED", "WIDGET_COLOR_HIGHLIGHTED",
    "WIDGET_COLOR_DOWN", "WIDGET_TEXT_COLOR_NORMAL", "WIDGET_TEXT_COLOR_DISABLED", "WIDGET_TEXT_COLOR_HIGHLIGHTED",
    "WIDGET_TEXT_COLOR_DOWN"};

// The element children of a node, in document order.
std::vector<const xmlElement*> elementsOf(const xmlNode& node)
{
    // The pointers belong to the document and are good only while it lives and its children stay
    // put.
    std::vector<const xmlElement*> out;
    for (const SYSTEM::linker* l : node.getSlaves()) {
        const xmlNode* n = xmlNode::asNode(l);
        if (n && n->getType() == IO::XML::XML_ELEMENT)
            out.push_back(static_cast<const xmlElement*>(n));
    }
    return out;
}

// Whether no element of text nests deeper than maxDepth; scanned before the
// parser sees it, so a hostile file cannot drive a deep recursion.
bool nestingWithin(std::string_view t, int maxDepth)
{
    // Only start tags that are not self-closing add a level: for an element a holding a
    // self-closing b, depth runs 1, 1, 0. With a limit of 64, 64 open elements pass and the 65th
    // returns false at once.
    int depth = 0;
    std::size_t i = 0;
    const std::size_t n = t.size();
    while (i < n) {
        if (t[i] != '<') {
            ++i;
            continue;
        }
        // Moves i past the next occurrence of end, or to the end of the text when there is none,
        // so an unterminated comment finishes the scan.
        auto skipTo = [&](std::string_view end) {
            const std::size_t p = t.find(end, i);
            i = p == std::string_view::npos ? n : p + end.size();
        };
        // Comments and CDATA sections are tested before the general '!' case because both may
        // contain '>' and tags that are only text. Skipping them to a bare '>' would count such
        // tags as elements.
        if (t.substr(i, 4) == "<!--") {
            skipTo("-->");
        } else if (t.substr(i, 9) == "<![CDATA[") {
            skipTo("]]>");
        } else if (i + 1 < n && (t[i + 1] == '?' || t[i + 1] == '!')) {
            skipTo(">");
        } else if (i + 1 < n && t[i + 1] == '/') {
            // Stray end tags close nothing: they must not buy room for
            // deeper nesting further on.
            if (depth > 0)
                --depth;
            skipTo(">");
        } else {
            // Looks for the '>' that ends the start tag. One inside a quoted value such as t="a>b"
            // does not count, and only the kind of quote that opened the value closes it.
            std::size_t j = i + 1;
            char quote = 0;
            for (; j < n; ++j) {
                const char c = t[j];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            // A '/' right before the '>' means the element has no content and adds no level. A tag
            // cut off by the end of the text counts as open.
            if (j >= n || t[j - 1] != '/') {
                if (++depth > maxDepth)
                    return false;
            }
            i = j + 1;
        }
    }
    return true;
}

// Parses a descriptor text within the size and nesting limits.
bool parseDescriptor(std::string_view text, xmlDocument& doc)
{
    // Strings and resources arrive without the size check in readFile, so the limit is tested here
    // for all sources. A text of exactly the limit passes.
    if (text.size() > guiController::MAX_DESCRIPTOR_BYTES) {
        SYSTEM::consoleLine("GUI descriptor refused: larger than 16 MiB");
        return false;
    }
    // Also bounds the recursion of widget::openFromXML, which goes one call deeper for each nested
    // WIDGET element.
    if (!nestingWithin(text, guiController::MAX_DESCRIPTOR_DEPTH)) {
        SYSTEM::consoleLine("GUI descriptor refused: elements nest deeper than 64");
        return false;
    }
    return doc.readFrom(text);
}

// Returns the first top-level element named VYR_GUI_PROJECT, or null. The result points into doc,
// which the caller must keep alive while using it.
const xmlElement* rootOf(const xmlDocument& doc)
{
    for (const SYSTEM::linker* l : doc.getSlaves()) {
        const xmlNode* n = xmlNode::asNode(l);
        if (n && n->getValue() == "VYR_GUI_PROJECT" && n->getType() == IO::XML::XML_ELEMENT)
            return static_cast<const xmlElement*>(n);
    }
    return nullptr;
}

// The text up to its end or its first zero byte.
std::string_view untilZero(const char* data, std::size_t size)
{
    std::string_view v(data, size);
    const std::size_t z = v.find('\0');
    return z == std::string_view::npos ? v : v.substr(0, z);
}

// Sets text to a view straight into the resource data, without a copy. It is left unchanged when
// the resource is not found.
bool readResource(const std::string& name, const std::string& type, std::string_view& text)
{
    const plat::res::handle h = plat::res::find(name, type);
    if (!h)
        return false;
    text = untilZero(reinterpret_cast<const char*>(plat::res::data(h)), plat::res::size(h));
    return true;
}

bool readFile(const std::string& path, std::string& text)
{
    std::error_code ec;
    // This overload reports a missing path through ec instead of throwing. The size is checked
    // before the buffer is allocated.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec)
        return false;
    if (size > guiController::MAX_DESCRIPTOR_BYTES) {
        SYSTEM::consoleLine("GUI descriptor refused: larger than 16 MiB");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    // The file may have become shorter since its size was taken, so the text is cut to what was
    // really read. A file that grew is read up to the old size.
    text.resize(static_cast<std::size_t>(in.gcount()));
    text.resize(untilZero(text.data(), text.size()).size());
    return true;
}

// A coordinate read from a descriptor: missing or not a number reads 0, and
// one far past any window (the widget limit is 65536 pixels) is held at a
// million, so no value that does not fit a float, or later an int, gets in.
float readCoordinate(const xmlElement& e, const char* name)
{
    constexpr double limit = 1.0e6;
    double v = 0;
    // NaN has to be caught before the clamp, since std::clamp would pass it through: its
    // comparisons with both limits are false. 2500000 becomes 1000000, and -3 stays -3.
    if (!e.queryDoubleValue(name, v) || !std::isfinite(v))
        return 0.0f;
    return static_cast<float>(std::clamp(v, -limit, limit));
}

MATH::point3<float> readPoint(const xmlElement& e)
{
    return MATH::point3<float>(readCoordinate(e, "X"), readCoordinate(e, "Y"), readCoordinate(e, "Z"));
}

// Six decimals are written, so 12.5 is stored as 12.500000 and finer fractions are rounded away.
// The attribute names are those readPoint asks for.
void writePoint(xmlNode* parent, const char* name, const MATH::point3<float>& p)
{
    xmlElement e(name);
    e.setAttribute("X", plat::crt::format("%f", static_cast<double>(p.x)));
    e.setAttribute("Y", plat::crt::format("%f", static_cast<double>(p.y)));
    e.setAttribute("Z", plat::crt::format("%f", static_cast<double>(p.z)));
    e.connect(parent, true);
}

CORE::color readColor(const xmlElement& e)
{
    CORE::color c(0, 0, 0, 0);
    c.openFromXML(e, "Red", "Green", "Blue", "Alpha");
    return c;
}

void writeColor(xmlNode* parent, const char* name, const CORE::color& c)
{
    c.saveToXML(parent, name, "Red", "Green", "Blue", "Alpha");
}

bool readFlag(const xmlElement& e, const char* name, bool& out)
{
    // The output is written only when the attribute could be read, so a caller can keep its
    // current value for a missing one. Any number but 0 counts as true, also -1.
    int v = 0;
    if (!queryDescriptorInt(e, name, v))
        return false;
    out = v != 0;
    return true;
}

} // namespace

// A widget value as text: integral values as integers, values outside the
// 32-bit range as "-2147483648", others as the shortest decimal that reads
// back to the same float.
std::string widgetValueText(float v)
{
    // The range test is negated so that NaN, which fails both comparisons, also ends here. The
    // upper bound is exclusive because 2147483648 does not fit an int and the cast below would be
    // undefined for it.
    if (!(v >= -2147483648.0f && v < 2147483648.0f))
        return "-2147483648";
    // 3.0 is written as 3, and -0.0 as 0 because it passes through int.
    if (v == std::trunc(v))
        return plat::crt::format("%d", static_cast<int>(v));
    // The shortest form of a float fits easily in 32 characters, so no error is checked. to_chars
    // adds no zero byte, hence the string is built from two pointers. 0.1f gives 0.1.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

// --- controller -------------------------------------------------------------------

void guiController::addDescriptorHeader(xmlNode& document)
{
    IO::XML::xmlComment(" VYR3D ").connect(&document, true);
    IO::XML::xmlComment(" VYR - gui descriptor ").connect(&document, true);
    IO::XML::xmlDeclaration("1.0", "", "").connect(&document, true);
}

bool guiController::openFromResource(
    const std::string& name, const std::string& type, widget* parent, const std::string& idPrefix, bool skipColorTable)
{
    std::string_view text;
    if (!readResource(name, type, text))
        return false;
    return openFromString(std::string(text), parent, idPrefix, skipColorTable);
}

bool guiController::openFromFile(
    const std::string& path, widget* parent, const std::string& idPrefix, bool skipColorTable)
{
    std::string text;
    if (!readFile(path, text))
        return false;
    return openFromString(text, parent, idPrefix, skipColorTable);
}

// Works in two stages: each top-level WIDGET is created and read with its children, then the
// submenu links gathered in pending are made. False is returned only before anything was created;
// a WIDGET element that cannot be used is skipped and the result is still true.
bool guiController::openFromString(
    const std::string& text, widget* parent, const std::string& idPrefix, bool skipColorTable)
{
    xmlDocument doc;
    if (!parseDescriptor(text, doc))
        return false;
    const xmlElement* root = rootOf(doc);
    if (!root)
        return false;
    widget::pendingList pending;
    for (const xmlElement* e : elementsOf(*root)) {
        const std::string& name = e->getValue();
        if (name == "COLOR_CLASS") {
            if (!skipColorTable)
                openColorTableFromXmlElement(*e);
        } else if (name == "WIDGET") {
            int widgetClass = 0;
            if (!queryDescriptorInt(*e, "WIDGET_CLASS", widgetClass))
                continue;
            const std::string& rawId = e->getAttributeValue("WIDGET_ID");
            if (rawId.empty())
                continue;
            // With the prefix dlg_ the id ok becomes dlg_ok, so one descriptor can be opened
            // several times under different prefixes. The children get the same prefix.
            const std::string id = idPrefix + rawId;
            widget* w = add(widgetClass, id, nullptr);
            if (!w)
                continue;
            if (parent)
                parent->adoptWidget(w);
            w->openFromXML(*e, pending, idPrefix);
        }
    }
    // Runs once all widgets exist, so an item can name a menu that stands later in the descriptor.
    // An entry whose id names no widget is passed over.
    for (auto& [w, menuId] : pending)
        if (w->getClass() == WC_ITEM && widgets.isValid(menuId))
            w->linkPendingSubMenu(menuId);
    if (desktop)
        desktop->sizePositionChanged();
    refresh();
    return true;
}

// Finds class and state by building each possible name and comparing: WCC_PANEL_2 matches class 6,
// state 2, as PANEL is entry 6 of the name table. Elements with other names are ignored, and
// colours not mentioned stay as they are.
bool guiController::openColorTableFromXmlElement(const xmlElement& element)
{
    for (const xmlElement* e : elementsOf(element)) {
        const std::string& name = e->getValue();
        bool matched = false;
        for (int k = 0; k < WCC_COUNT && !matched; ++k)
            for (int s = 0; s < WCS_COUNT && !matched; ++s)
                if (name == plat::crt::format("WCC_%s_%i", colorClassName(k), s)) {
                    setColor(static_cast<WIDGET_CLASS_COLOR>(k), readColor(*e), s);
                    matched = true;
                }
    }
    return true;
}

bool guiController::openColorTableFromString(const std::string& text)
{
    xmlDocument doc;
    if (!parseDescriptor(text, doc))
        return false;
    const xmlElement* root = rootOf(doc);
    if (!root)
        return false;
    // Several COLOR_CLASS elements may occur; a later one overwrites the entries it shares with an
    // earlier one.
    for (const xmlElement* e : elementsOf(*root))
        if (e->getValue() == "COLOR_CLASS")
            openColorTableFromXmlElement(*e);
    for (int i = 0; i < widgets.getEntryCount(); ++i)
        if (widget* w = widgets.getEntry(i).get())
            w->setjustColor(w->getClassColor());
    if (desktop)
        desktop->sizePositionChanged();
    refresh();
    return true;
}

bool guiController::openColorTableFromResource(const std::string& name, const std::string& type)
{
    std::string_view text;
    return readResource(name, type, text) && openColorTableFromString(std::string(text));
}

bool guiController::openColorTableFromFile(const std::string& path)
{
    std::string text;
    return readFile(path, text) && openColorTableFromString(text);
}

bool guiController::saveColorTableToXmlElement(xmlElement& element)
{
    // Writes each class and state under the names that openColorTableFromXmlElement looks for, so
    // a saved table reads back completely.
    for (int k = 0; k < WCC_COUNT; ++k)
        for (int s = 0; s < WCS_COUNT; ++s)
            writeColor(&element, plat::crt::format("WCC_%s_%i", colorClassName(k), s).c_str(),
                getColor(static_cast<WIDGET_CLASS_COLOR>(k), s));
    return true;
}

namespace {

// Writes the descriptor of every root widget, or with a mask only of those
// whose save mask shares a bit with it.
bool saveDescriptor(guiController& gui, canvas* desktop, const std::string& path, const int* mask)
{
    xmlDocument doc;
    guiController::addDescriptorHeader(doc);
    // The pointer returned by connect is the one to go on with; the temporary it is called on is
    // gone at the end of the statement.
    xmlElement* root = xmlElement("VYR_GUI_PROJECT").connect(&doc, true);
    xmlElement* table = xmlElement("COLOR_CLASS").connect(root, true);
    gui.saveColorTableToXmlElement(*table);
    if (desktop)
        for (widget* w : desktop->getChildren())
            if (!mask || w->getSaveMask().isFlagSet(*mask))
                w->saveToXML(root);
    return doc.writeToFile(path);
}

} // namespace

bool guiController::saveToFile(const std::string& path) { return saveDescriptor(*this, desktop, path, nullptr); }

bool guiController::saveToFile(const std::string& path, int mask)
{
    return saveDescriptor(*this, desktop, path, &mask);
}

bool guiController::saveColorTableToFile(const std::string& path)
{
    // Uses the same root and COLOR_CLASS layout as a full descriptor, so openFromFile accepts the
    // file too and then creates no widgets.
    xmlDocument doc;
    addDescriptorHeader(doc);
    xmlElement* root = xmlElement("VYR_GUI_PROJECT").connect(&doc, true);
    xmlElement* table = xmlElement("COLOR_CLASS").connect(root, true);
    saveColorTableToXmlElement(*table);
    return doc.writeToFile(path);
}

// --- widget -----------------------------------------------------------------------

bool widget::openAttrib(const xmlElement& e)
{
    // An attribute is applied only if it can be read, so a missing one leaves the current setting.
    // The tooltip is the exception: it is set in every case.
    int v = 0;
    if (queryDescriptorInt(e, "WIDGET_SHADOW", v))
        setShadow(static_cast<WIDGET_SHADOW>(v));
    if (queryDescriptorInt(e, "WIDGET_ORIENTATION", v))
        setOrientation(static_cast<WIDGET_ORIENTATION>(v));
    bool b = false;
    if (readFlag(e, "WIDGET_ENABLED", b))
        enabled = b;
    if (readFlag(e, "WIDGET_VISIBLE", b))
        visible = b;
    if (readFlag(e, "WIDGET_CHECKED", b))
        checked = b;
    if (queryDescriptorInt(e, "WIDGET_VALUE_TYPE", v))
        valueType = static_cast<WIDGET_VALUE_TYPE>(v);
    float f = 0;
    if (queryDescriptorValue(e, "WIDGET_VALUE", f))
        value = f;
    if (queryDescriptorValue(e, "WIDGET_VALUE_MIN", f))
        valueMin = f;
    if (queryDescriptorValue(e, "WIDGET_VALUE_MAX", f))
        valueMax = f;
    setToolTip(e.getAttributeValue("WIDGET_TOOLTIP"));
    // Type, value and range go through setValues together once all are read, so it never sees a
    // new value with an old range.
    setValues(valueType, value.cV(), valueMin.cV(), valueMax.cV());
    if (readFlag(e, "WIDGET_USE_SCHEMA_COLOR", b))
        setUseSchemaColor(b);
    return true;
}

bool widget::saveAttrib(xmlElement* e)
{
    // Id and class are read by the code that creates the widget, not by openAttrib. An element
    // without a readable class or with an empty id is skipped there.
    e->setAttribute("WIDGET_ID", id);
    e->setAttribute("WIDGET_CLASS", static_cast<int>(widgetClass));
    e->setAttribute("WIDGET_SHADOW", static_cast<int>(shadow));
    e->setAttribute("WIDGET_ORIENTATION", static_cast<int>(orientation));
    e->setAttribute("WIDGET_ENABLED", enabled.cV() ? 1 : 0);
    e->setAttribute("WIDGET_VISIBLE", visible.cV() ? 1 : 0);
    e->setAttribute("WIDGET_CHECKED", checked.cV() ? 1 : 0);
    e->setAttribute("WIDGET_VALUE_TYPE", static_cast<int>(valueType));
    e->setAttribute("WIDGET_VALUE", widgetValueText(value.cV()));
    e->setAttribute("WIDGET_VALUE_MIN", widgetValueText(valueMin.cV()));
    e->setAttribute("WIDGET_VALUE_MAX", widgetValueText(valueMax.cV()));
    if (!tooltip.empty())
        e->setAttribute("WIDGET_TOOLTIP", tooltip);
    e->setAttribute("WIDGET_USE_SCHEMA_COLOR", getUseSchemaColor() ? 1 : 0);
    return true;
}

bool widget::saveChilds(xmlNode* node)
{
    for (widget* child : getChildren())
        child->saveToXML(node);
    return true;
}

bool widget::openFromXML(const xmlElement& element, const std::string& idPrefix)
{
    pendingList pending;
    return openFromXML(element, pending, idPrefix);
}

bool widget::openFromXML(const xmlElement& element, pendingList& pending, const std::string& idPrefix)
{
    // Attributes come before the child elements, so colours, caption and children meet a widget
    // whose flags are already set.
    openAttrib(element);
    invalidate();
    CORE::color* colors[] = {&colorNormal, &colorDisabled, &colorHighlighted, &colorDown, &textColorNormal,
        &textColorDisabled, &textColorHighlighted, &textColorDown};
    void (widget::*setters[])(const CORE::color&) = {&widget::setColorNormal, &widget::setColorDisabled,
        &widget::setColorHighlighted, &widget::setColorDown, &widget::setTextColorNormal, &widget::setTextColorDisabled,
        &widget::setTextColorHighlighted, &widget::setTextColorDown};
    for (const xmlElement* e : elementsOf(element)) {
        const std::string& name = e->getValue();
        if (name == "WIDGET_POSITION") {
            // Stores the whole point including Z, which the two setters below do not carry.
            position = readPoint(*e);
            setPositionX(position.x);
            setPositionY(position.y);
        } else if (name == "WIDGET_SIZE") {
            size = readPoint(*e);
        } else if (name == "LAYOUT") {
            widgetLayout.openFromXML(*e);
        } else if (name == "FONT_ISTANCE") {
            // captionText takes in the element first, then font, caption and alignment are
            // repeated through the widget's setters. Font id and caption are handed over as
            // copies, so those setters do not work on references into captionText.
            captionText.openFromXML(*e);
            setIdFont(std::string(captionText.getResourceId()), true);
            const std::string caption = captionText.getCaption();
            if (widgetClass == WC_ITEM)
                setCaptionAutosize(caption, true);
            else
                setCaption(caption, true);
            setTextHorizontalAlign(captionText.getHorizontalAlign());
            setTextVerticalAlign(captionText.getVerticalAlign());
        } else if (name == "WIDGET") {
            int childClass = 0;
            if (!queryDescriptorInt(*e, "WIDGET_CLASS", childClass))
                continue;
            const std::string& rawId = e->getAttributeValue("WIDGET_ID");
            if (rawId.empty())
                continue;
            invalidate();
            // Unlike a top-level widget, which openFromString may place under its parent before
            // reading, a child is read completely and then attached, both between
            // beginDetachedRead and endDetachedRead. The shared pending list collects entries from
            // all depths.
            widget* child = controller ? controller->add(childClass, idPrefix + rawId, nullptr) : nullptr;
            if (!child)
                continue;
            child->beginDetachedRead();
            child->openFromXML(*e, pending, idPrefix);
            attachReadChild(child, pending);
            child->endDetachedRead();
        } else {
            // A name that is none of the eight is ignored, so unknown elements do not stop the
            // reading.
            for (int i = 0; i < 8; ++i)
                if (name == colorElements[i]) {
                    *colors[i] = readColor(*e);
                    (this->*setters[i])(*colors[i]);
                }
        }
    }
    return true;
}

bool widget::saveToXML(xmlNode* parent)
{
    // Leaving out a private widget counts as success, and its children are left out with it.
    if (isPrivate() || !parent)
        return true;
    xmlElement* e = xmlElement("WIDGET").connect(parent, true);
    if (!e)
        return false;
    saveAttrib(e);
    writePoint(e, "WIDGET_POSITION", position);
    writePoint(e, "WIDGET_SIZE", size);
    widgetLayout.saveToXML(e);
    // A widget that follows the colour table needs no colours of its own in the file.
    if (!getUseSchemaColor()) {
        const CORE::color* colors[] = {&colorNormal, &colorDisabled, &colorHighlighted, &colorDown, &textColorNormal,
            &textColorDisabled, &textColorHighlighted, &textColorDown};
        for (int i = 0; i < 8; ++i)
            writeColor(e, colorElements[i], *colors[i]);
    }
    captionText.saveToXML(e);
    // Children go inside this widget's element, where openFromXML finds them as nested WIDGET
    // elements.
    saveChilds(e);
    return true;
}

bool widget::saveToXML(const std::string& path)
{
    // Wraps the one widget in the usual root without a colour table, so
    // guiController::openFromFile can read the file. For a private widget the root stays empty.
    xmlDocument doc;
    guiController::addDescriptorHeader(doc);
    xmlElement* root = xmlElement("VYR_GUI_PROJECT").connect(&doc, true);
    saveToXML(root);
    return doc.writeToFile(path);
}

} // namespace VYR::GUI
