// The value as a filled bar between the limits, with a caption made of a
// prefix, the value and a suffix. In loop mode the value runs round by
// itself while a task of unknown length works: the loop steps in the
// main thread's update pass on the update clock. Workers reach the bar
// through SYSTEM::callBack; calls from other threads are posted to the
// controller and take effect at the next update.
#pragma once

#include "engine/gui/panel.h"
#include "engine/system/callBack.h"

#include <thread>

namespace VYR::GUI {

class progressbar : public panel, public SYSTEM::progressLoopTarget {
public:
    explicit progressbar(SYSTEM::winBase* window);
    ~progressbar() override;

    bool config() override;
    void doRefresh() override;
    void postRender(RENDERING::renderingContext* rc) override;
    void sizePositionChanged() override;
    void computeOrientation() override;
    void updateWidget(RENDERING::renderingContext* rc, SYSTEM::updateContext* uc) override;

    void setPrefixCaption(const std::string& s) { prefixCaption = s; }
    const std::string& getPrefixCaption() const { return prefixCaption; }
    void setSuffixCaption(const std::string& s) { suffixCaption = s; }
    const std::string& getSuffixCaption() const { return suffixCaption; }
    void setBarColor(const CORE::color& c);
    const CORE::color& getBarColor() const;
    float getPercent() const { return percent; }
    panel* getBar() const { return bar; }

    // --- loop mode (any thread) -------------------------------------------------
    // Starts a loop of one step every period ms, replacing a running one.
    void startLoopValue(unsigned long period) override;
    // Ends the loop, if any, and sets the value.
    void stopLoopValue(float v) override;
    bool isLooping() const { return looping; }
    // Sets the value from any thread.
    void reportValue(float v);
    // Makes the bar the callBack's loop target and follower of its value.
    // The callBack must outlive the binding (detachCallBack ends it).
    void attachCallBack(SYSTEM::callBack& cb);
    void detachCallBack();

protected:
    void onValueChange() override;
    void onValueMinChange() override { vChange(); }
    void onValueMaxChange() override { vChange(); }
    void onValueTypeChange() override { vChange(); }
    virtual void vChange();
    // Runs fn now on the main thread, else at the controller's next update
    // (if the bar still exists then).
    void onMainThread(void (*fn)(progressbar*, float, unsigned long), float v, unsigned long period);
    void onCallBackChange();
    void loopStep();

    unsigned long loopPeriod = 1000;
    panel* bar = nullptr;
    float percent = 0;
    std::string suffixCaption;
    std::string prefixCaption;
    bool looping = false;
    bool clampingValue = false; // vChange is writing a limit into the value
    unsigned long loopElapsed = 0;
    int loopIncrement = 1;
    int loopValue = 1;
    std::thread::id mainThread;
    SYSTEM::callBack* boundCallBack = nullptr;
};

} // namespace VYR::GUI
