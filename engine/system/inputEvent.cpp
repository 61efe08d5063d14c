/*
 * Builds the input records by storing each argument in the member of the same name. The inputEvent
 * constructors set only what their parameters cover and leave the rest at the class defaults. None
 * of them takes a key stamp, so keysKnown stays false until inputContext::stampKeys fills it in.
 */
#include "engine/system/inputEvent.h"
#include "engine/system/dropFileEvent.h"
#include "engine/system/transformMouseEvent.h"

namespace VYR::SYSTEM::INPUT {

inputEvent::inputEvent(EVENT_TYPE type, GUI::widget* widget, GUI::widget* sourceWidget)
    : type(type)
    , widget(widget)
    , sourceWidget(sourceWidget)
{
}

inputEvent::inputEvent(EVENT_TYPE type, GUI::widget* widget, GUI::widget* sourceWidget, int key, int character)
    : type(type)
    , widget(widget)
    , sourceWidget(sourceWidget)
    , key(key)
    , character(character)
{
}

inputEvent::inputEvent(EVENT_TYPE type, GUI::widget* widget, GUI::widget* sourceWidget, float x, float y, float deltaX,
    float deltaY, float wheel)
    : type(type)
    , widget(widget)
    , sourceWidget(sourceWidget)
    , x(x)
    , y(y)
    , deltaX(deltaX)
    , deltaY(deltaY)
    , wheel(wheel)
{
}

// widget and sourceWidget stay null here; both are public and can be set later.
inputEvent::inputEvent(EVENT_TYPE type, float x, float y, float deltaX, float deltaY, float wheel)
    : type(type)
    , x(x)
    , y(y)
    , deltaX(deltaX)
    , deltaY(deltaY)
    , wheel(wheel)
{
}

// other is dereferenced and must not be null. The key stamp is copied too, but from a derived
// event only the inputEvent part.
inputEvent::inputEvent(const inputEvent* other) : inputEvent(*other) { }

dropFileEvent::dropFileEvent(GUI::widget* widget, GUI::widget* sourceWidget)
    : widget(widget)
    , sourceWidget(sourceWidget)
{
}

// The strings and findData arrive by value and are moved into the members; inside the parentheses
// each name means the parameter.
dropFileEvent::dropFileEvent(GUI::widget* widget, GUI::widget* sourceWidget, float x, float y, std::string path,
    std::string extension, bool isDirectory, void* findHandle, plat::fs::FindData findData)
    : widget(widget)
    , sourceWidget(sourceWidget)
    , x(x)
    , y(y)
    , path(std::move(path))
    , extension(std::move(extension))
    , isDirectory(isDirectory)
    , findHandle(findHandle)
    , findData(std::move(findData))
{
}

dropFileEvent::dropFileEvent(const dropFileEvent* other) : dropFileEvent(*other) { }

transformMouseEvent::transformMouseEvent(GUI::widget* widget, float x, float y) : widget(widget), x(x), y(y) { }

} // namespace VYR::SYSTEM::INPUT
