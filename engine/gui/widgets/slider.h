// A value picked between its limits by clicking or dragging along a track,
// turning the wheel or pressing the arrow keys: a track panel with a cursor
// button on it at the value's place. Every change raises event 39.
#pragma once

#include "engine/gui/widget.h"

namespace VYR::GUI {

class panel;
class button;

class slider : public widget {
public:
    explicit slider(SYSTEM::winBase* window);
    ~slider() override;

    bool config() override;
    void sizePositionChanged() override;
    void computeOrientation() override;
    // Rounds (whole-number sliders), clamps without notification and
    // places the cursor.
    virtual void vChange();
    virtual void onMouseLeftButtonClick(const SYSTEM::INPUT::inputEvent* e);
    virtual void onMouseDrag(const SYSTEM::INPUT::inputEvent* e);
    // A tenth of the range per wheel step.
    virtual void onMouseWheel(const SYSTEM::INPUT::inputEvent* e);
    virtual void onKeyDown(const SYSTEM::INPUT::inputEvent* e);

    button* getCursor() const { return cursor; }
    panel* getTrack() const { return track; }
    float getPercent() const { return percent; }

protected:
    void onValueChange() override;
    void onValueMinChange() override;
    void onValueMaxChange() override;
    void onValueTypeChange() override;
    // Stores v within the limits without notification, then notifies once.
    void setClamped(float v);

    button* cursor = nullptr;
    panel* track = nullptr;
    float percent = 0;
};

} // namespace VYR::GUI
