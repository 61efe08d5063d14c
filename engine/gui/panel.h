// The plain skinned rectangle: a nine-slice quad over one cell of the skin,
// and the base of every class that draws such a grid. Its GPU geometry is
// made once, at the first render; later changes rewrite only the component
// that changed.
#pragma once

#include "engine/gui/widget.h"

namespace VYR::GUI {

class panel : public widget {
public:
    explicit panel(SYSTEM::winBase* window);
    ~panel() override;

    bool config() override;
    void adjustShadow() override;
    void _adjustVertex() override;
    void render(RENDERING::renderingContext* rc) override;
    // Builds the geometry on first use.
    virtual void adjustConfig(RENDERING::renderingContext* rc);
    // The look of an input field.
    void setSkinAsTextEdit();
    // Skin cell of a shadow style; false for a style without one.
    static bool shadowCell(int shadow, float& u, float& v);
};

// A caption on its own: no grid, sized to its text.
class label : public widget {
public:
    explicit label(SYSTEM::winBase* window);
    ~label() override;
    bool config() override;
    void render(RENDERING::renderingContext* rc) override;
};

// A 16-pixel panel line, horizontal or vertical.
class separator : public panel {
public:
    explicit separator(SYSTEM::winBase* window);
    ~separator() override;
    bool config() override;
    void setOrientation(WIDGET_ORIENTATION o) override;
    void setRect2D(float x, float y, float w, float h) override;
    void setSize(float w, float h) override;
    void setWidth(float w) override;
    void setHeight(float h) override;
};

} // namespace VYR::GUI
