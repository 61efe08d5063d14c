// Anchors a widget inside its parent: per axis it leaves the coordinate
// alone or places the widget at the parent's low edge, high edge or centre
// plus an offset; per dimension it leaves the size alone or derives it from
// the parent's inner size. Offsets are pixels or percent of the inner size.
// Switching back to free restores the position or size last asked for.
#pragma once

#include "engine/math/point3.h"
#include "engine/system/field.h"

namespace VYR::IO::XML {
class xmlElement;
class xmlNode;
} // namespace VYR::IO::XML

namespace VYR::GUI {

class widget;

class layout {
public:
    enum HORIZONTAL_ALIGNMENT : std::int32_t { H_LEFT = 0, H_RIGHT = 1, H_CENTER = 2, H_FREE = 3 };
    enum VERTICAL_ALIGNMENT : std::int32_t { V_TOP = 0, V_BOTTOM = 1, V_CENTER = 2, V_FREE = 3 };
    enum WIDTH_SIZE_LAYOUT : std::int32_t { W_FILL = 0, W_FREE = 1, W_HALF = 2 };
    enum HEIGHT_SIZE_LAYOUT : std::int32_t { HT_FILL = 0, HT_FREE = 1, HT_HALF = 2 };

    explicit layout(widget* owner);
    layout(const layout& other);
    layout& operator=(const layout& other);
    virtual ~layout() = default;

    void getHorizontalAlignment(HORIZONTAL_ALIGNMENT& mode, float& offset, bool& percent) const;
    void getVerticalAlignment(VERTICAL_ALIGNMENT& mode, float& offset, bool& percent) const;
    void getWidthSizeLayout(WIDTH_SIZE_LAYOUT& mode, float& offset, bool& percent) const;
    void getHeightSizeLayout(HEIGHT_SIZE_LAYOUT& mode, float& offset, bool& percent) const;
    void setHorizontalAlignment(HORIZONTAL_ALIGNMENT mode, float offset, bool percent);
    void setVerticalAlignment(VERTICAL_ALIGNMENT mode, float offset, bool percent);
    void setWidthSizeLayout(WIDTH_SIZE_LAYOUT mode, float offset, bool percent);
    void setHeightSizeLayout(HEIGHT_SIZE_LAYOUT mode, float offset, bool percent);

    // Size first (fill or half), then position (anchored axes).
    virtual void update();

    bool openFromXML(const IO::XML::xmlElement& element);
    bool saveToXML(IO::XML::xmlNode* parent) const;

    SYSTEM::field<bool> suspended{false};
    MATH::point3<float> requestedSize{0, 0, 0};
    MATH::point3<float> requestedPosition{0, 0, 0};

protected:
    void updatePositionLayout();
    void updateSizeLayout();
    static float perc2Pixel(bool percent, float value, float total) { return percent ? total / 100.0f * value : value; }

private:
    // Parent size and margins: inner width and height, left and bottom insets.
    void innerArea(float& iw, float& ih, float& left, float& bottom) const;

    widget* owner;
    HORIZONTAL_ALIGNMENT horizontalAlignment = H_FREE;
    VERTICAL_ALIGNMENT verticalAlignment = V_FREE;
    float horizontalOffset = 0;
    float verticalOffset = 0;
    WIDTH_SIZE_LAYOUT widthSizeLayout = W_FREE;
    HEIGHT_SIZE_LAYOUT heightSizeLayout = HT_FREE;
    float widthOffset = 0;
    float heightOffset = 0;
    bool horizontalPercent = false;
    bool verticalPercent = false;
    bool widthPercent = false;
    bool heightPercent = false;
};

} // namespace VYR::GUI
