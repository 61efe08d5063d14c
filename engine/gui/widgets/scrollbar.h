// A value between its limits shown as the place of a thumb in a track
// between two arrow buttons, horizontal (orientation 0) or vertical (1,
// counting upwards: the maximum is at the top). The thumb's length is the
// scrollbarRatio share of the track. Arrows, track clicks, the wheel, the
// arrow keys and thumb drags change the value; each change raises event 39,
// which tree views and widget groups follow to move their content.
#pragma once

#include "engine/gui/widget.h"

namespace VYR::GUI {

class panel;
class button;

class scrollbar : public widget {
public:
    explicit scrollbar(SYSTEM::winBase* window);
    ~scrollbar() override;

    bool config() override;
    // The visible share of the content; the parts are rebuilt at the next render.
    void setScrollbarRatio(float ratio);
    float getScrollbarRatio() const { return scrollbarRatio; }
    float getValuePercent() const { return valuePercent; }

    void sizePositionChanged() override;
    void computeOrientation() override;
    // Rounds (whole-number bars), clamps and places the thumb.
    virtual void vChange();
    virtual void onMouseLeftButtonClick(const SYSTEM::INPUT::inputEvent* e);
    virtual void onMouseDrag(const SYSTEM::INPUT::inputEvent* e);
    // One step per wheel unit: ratio x range, or the whole way when the
    // ratio is above 0.5.
    virtual void onMouseWheel(const SYSTEM::INPUT::inputEvent* e);
    // Arrow keys (VK 37..40) along the orientation, as wheel steps.
    virtual void onKeyDown(const SYSTEM::INPUT::inputEvent* e);

    panel* getTrack() const { return track; }
    button* getArrowStart() const { return arrowStart; }
    button* getArrowEnd() const { return arrowEnd; }
    button* getThumb() const { return thumb; }
    // The distance the thumb's centre can travel along the track.
    float getTravel() const;

protected:
    void onValueChange() override;
    void onValueMinChange() override;
    void onValueMaxChange() override;
    void onValueTypeChange() override;
    // The step of one wheel unit handed to onMouseWheel.
    void step(const SYSTEM::INPUT::inputEvent* e, float delta);

    panel* track = nullptr;
    button* arrowStart = nullptr;
    button* arrowEnd = nullptr;
    button* thumb = nullptr;
    float valuePercent = 0;
    float scrollbarRatio = 0.2f;
};

// The key handler the slider shares: arrow keys along orientation o become
// a wheel event of +1 or -1 handed to wheel, with target as its widget.
void arrowKeyAsWheel(widget* target, int orientation, const SYSTEM::INPUT::inputEvent* e,
    void (*wheel)(widget*, const SYSTEM::INPUT::inputEvent*));

} // namespace VYR::GUI
