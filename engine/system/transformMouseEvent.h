// A mouse position handed to a canvas widget's transform delegate, which may
// rewrite it in place into the canvas's own space.
#pragma once

namespace VYR::GUI {
class widget;
}

namespace VYR::SYSTEM::INPUT {

class transformMouseEvent {
public:
    transformMouseEvent() = default;
    transformMouseEvent(GUI::widget* widget, float x, float y);
    virtual ~transformMouseEvent() = default;

    GUI::widget* widget = nullptr;
    float x = 0;
    float y = 0;
};

} // namespace VYR::SYSTEM::INPUT
