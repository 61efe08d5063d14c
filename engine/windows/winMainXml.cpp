// The "MAIN_WINDOW" element of GUI descriptors.
#include "engine/core/xmlElement.h"
#include "engine/windows/windowGui.h"
#include "engine/windows/winMain.h"

namespace VYR::SYSTEM {

bool winMain::saveToXML(IO::XML::xmlNode* parent)
{
    IO::XML::xmlElement element("MAIN_WINDOW");
    element.setAttribute("SKIN", gui->getSkin());
    element.setAttribute("CAPTION", caption);
    // The getters re-read the window first, so the place the user left it in is saved. Y is the
    // bottom edge counted from the screen's bottom, as setPositionY expects.
    element.setAttribute("X", static_cast<int>(getPositionX()));
    element.setAttribute("Y", static_cast<int>(getPositionY()));
    element.setAttribute("WIDTH", static_cast<int>(getWidth()));
    element.setAttribute("HEIGHT", static_cast<int>(getHeight()));
    // Flags are written as 1 or 0 because openFromXML reads them back as integers.
    element.setAttribute("BUTTON_CLOSE", buttonClose ? 1 : 0);
    element.setAttribute("BUTTON_RESTORE", buttonRestore ? 1 : 0);
    element.setAttribute("BUTTON_MINIMIZE", buttonMinimized ? 1 : 0);
    element.setAttribute("TOOLWIN", toolWindow ? 1 : 0);
    element.setAttribute("RESIZABLE", resizable ? 1 : 0);
    element.connect(parent, true);
    return true;
}

bool winMain::openFromXML(IO::XML::xmlElement& element)
{
    // An absent caption clears it; every other absent or non-integer
    // attribute leaves its setting as it was.
    const IO::XML::xmlAttribute* captionAttribute = element.getAttribute("CAPTION");
    setCaption(captionAttribute ? element.getAttributeValue("CAPTION") : std::string());
    // Shared by all the queries below, and used only after one that succeeded, so no value carries
    // over to the next setting.
    int value = 0;
    if (element.queryIntValue("SKIN", value))
        gui->setSkin(value);
    // Each rectangle setter re-reads the window and changes one part, so any subset of the four
    // attributes works. Size after position is harmless, as X and Y name the lower-left corner,
    // which resizing keeps.
    if (element.queryIntValue("X", value))
        setPositionX(static_cast<float>(value));
    if (element.queryIntValue("Y", value))
        setPositionY(static_cast<float>(value));
    if (element.queryIntValue("WIDTH", value))
        setWidth(static_cast<float>(value));
    if (element.queryIntValue("HEIGHT", value))
        setHeight(static_cast<float>(value));
    // Any non-zero number counts as true. An existing window is restyled at each of these calls,
    // unless it is full screen.
    if (element.queryIntValue("BUTTON_CLOSE", value))
        showButtonClose(value != 0);
    if (element.queryIntValue("BUTTON_RESTORE", value))
        showButtonRestore(value != 0);
    if (element.queryIntValue("BUTTON_MINIMIZE", value))
        showButtonMinimized(value != 0);
    if (element.queryIntValue("TOOLWIN", value))
        showToolWindow(value != 0);
    if (element.queryIntValue("RESIZABLE", value))
        setResizable(value != 0);
    return true;
}

} // namespace VYR::SYSTEM
