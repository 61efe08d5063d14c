/*
 * Runs a window inside the GUI as a widget that is also a winBase, with its own rendering context,
 * scene and content. A factory stores the widget, prepare lends it the host's renderer, input and
 * handles, and config builds the private border parts, the caption bar, three buttons and the
 * client area, desktop. The parts redirect their events to the window, while callbacks registered
 * from outside go to desktop once it exists. Layout goes through arrangeStyle, which needs the
 * complete decoration; caption changes only set a flag that the next render acts on. When desktop
 * is drawn it calls windowDraw, which draws the scene clipped to the client area.
 */
#include "engine/gui/widgets/window.h"

#include "engine/core/xmlElement.h"
#include "engine/gui/canvas.h"
#include "engine/gui/descriptors/descriptorValues.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/widgetParts.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/textureInstance.h"
#include "engine/rendering/viewportStates.h"
#include "engine/system/updateContext.h"
#include "engine/windows/winMain.h"

namespace VYR::GUI {

using namespace SYSTEM::INPUT;
using namespace PARTS;
namespace RS = RENDERING::RENDERSTATE;

namespace {

// Registers on the window's own lists, not on its client area.
template <auto Method> void listenOnFrame(window* w, EVENT_TYPE t)
{
    auto d = inputEventDelegate::fromMethod<Method>(w);
    // The qualified call bypasses window's own override, which would hand the callback to desktop
    // as soon as that exists.
    w->widget::registerInputEventCallBack(t, d);
}

// A decoration part: private, events passed on to the window, a child of it.
void decorate(widget* part, window* owner)
{
    part->getFlags().setFlag(widget::PRIVATE);
    part->setRedirect(owner);
    part->connect(owner, true);
}

} // namespace

// The winBase half starts without a host: prepare fills in context, input and handles, and config
// makes the parts. Until then desktop and the frame pointers are null, which is why so many
// methods below test them.
window::window(SYSTEM::winBase* owner) : widget(owner), winBase(nullptr, nullptr)
{
    // storeWindow tests this class code before it casts a widget to a window.
    widgetClass = WC_WINDOW;
    setCaption(std::string("Window"), false);
    margin = point4f(0, 0, 0, 0);
    position = point3f(0, 0, 0);
    size = point3f(120, 100, 1);
    minSize = point3f(120, 100, 1);
    widgetLayout.requestedPosition = position;
    widgetLayout.requestedSize = size;
    // Absolute identities: the scene does not inherit the GUI's pixel space.
    camera.initViewMatrix(MATH::matrix4<float>::IDENTITY());
    camera.initProjectionMatrix(MATH::matrix4<float>::IDENTITY());
    transform.initWorldMatrix(MATH::matrix4<float>::IDENTITY());
    buttonCloseVisible = true;
}

window::~window()
{
    // Widgets built with this window (its content, nested windows) are
    // erased after it: from now on they refresh through its owner.
    if (!controller)
        return;
    // For a nested window the owner is the enclosing window, so its widgets pass one level up, not
    // straight to the engine window.
    SYSTEM::winBase* owner = getWindow();
    for (int i = 0; i < controller->getWidgetsCount(); ++i)
        if (widget* w = controller->getWidget(i); w && w->getWindow() == this)
            w->setWindow(owner);
}

// Must run before config, which gives up without a controller. With a null controller the members
// below keep their values.
void window::prepare(guiController* g, SYSTEM::winBase* owner)
{
    widget::window = owner;
    controller = g;
    gui = g;
    if (!g)
        return;
    if (RENDERING::renderingContext* host = g->getRenderingContext()) {
        // A context of the window's own, so that followClientArea can store the client rectangle
        // in its x, y, width and height without moving the host's. renderContext is a plain
        // pointer into ownContext and lasts only as long as it does.
        ownContext = std::make_unique<RENDERING::renderingContext>(host->getRenderer(), host->getAudioRenderer());
        ownContext->shareFrom(*host);
        renderContext = ownContext.get();
    }
    input = g->getInputContext();
    if (SYSTEM::winMain* host = g->getEngineWindow()) {
        // The handles are borrowed from the engine window: GUI windows have no system window of
        // their own, so all those of one controller share these.
        hwnd = host->getHWnd();
        hdc = host->getHDC();
        app = host->getApplication();
    }
}

bool window::decorated() const
{
    // Tells whether all twelve frame parts and desktop exist. arrangeStyle and showOnlyClientArea
    // use the parts without testing them one by one, so both ask this first; halfway through
    // config the answer is false.
    for (const widget* w : frameParts())
        if (!w)
            return false;
    return desktop != nullptr;
}

// --- construction of the decoration ---------------------------------------------------

bool window::config()
{
    // The first part that cannot be made ends the build with false, and storeWindow then erases
    // the window. desktop is created first but connected last, after the frame.
    guiController* g = controller;
    if (!g)
        return false;
    desktop = g->addPicturebox(g->getUniqueId(), nullptr);
    if (!desktop)
        return false;
    desktop->getFlags().setFlag(PRIVATE);
    // Before the client area becomes a child: a redirect to the window
    // would otherwise resolve to the client area itself.
    desktop->setRedirect(this);

    // One row for each border or corner. member is the address of the window's own pointer, which
    // the loop fills in; modes and alignments are the raw codes that sizeW, sizeH, alignH and
    // alignV take.
    struct piece {
        panel** member;
        float width, height;
        int widthMode, heightMode;
        float widthOffset, heightOffset;
        int alignX;
        float offsetX;
        int alignY;
        float offsetY;
        float u, v;
    };
    // Sides differ from corners in one mode: borderLeft has width mode 1 with offset 0 but height
    // mode 0 with offset -9, while a corner has mode 1 for both. Parts on the left share alignX 0
    // with -12, those on the right alignX 1 with 11, so a change to the frame's thickness must
    // touch every row of that side.
    const piece pieces[] = {
        {&borderLeft, 16, 16, 1, 0, 0, -9, 0, -12, 1, 5, 0, 160},
        {&borderRight, 16, 16, 1, 0, 0, -9, 1, 11, 1, 5, 32, 160},
        {&cornerBottomRight, 16, 16, 1, 1, 0, 0, 1, 11, 1, -11, 32, 144},
        {&cornerBottomLeft, 16, 16, 1, 1, 0, 0, 0, -12, 1, -11, 0, 144},
        {&borderBottom, 16, 16, 0, 1, -9, 0, 0, 4, 1, -11, 16, 144},
        {&cornerTopRight, 16, 16, 1, 1, 0, 0, 1, 11, 0, 12, 32, 176},
        {&cornerTopLeft, 16, 16, 1, 1, 0, 0, 0, -12, 0, 12, 0, 176},
        {&borderTop, 16, 16, 0, 1, -9, 0, 0, 4, 0, 12, 16, 176},
    };
    for (const piece& p : pieces) {
        panel* b = g->addPanel(g->getUniqueId(), nullptr);
        if (!b)
            return false;
        *p.member = b;
        b->setjustColor(WCC_WINDOW_BORDER);
        b->setSize(p.width, p.height);
        decorate(b, this);
        sizeW(b, p.widthMode, p.widthOffset);
        sizeH(b, p.heightMode, p.heightOffset);
        alignH(b, p.alignX, p.offsetX);
        alignV(b, p.alignY, p.offsetY);
        b->adjustUV(p.u, p.v);
        b->getFlags().setFlag(HIGHLIGHTABLE | PRESSABLE);
        b->getFlags().clearFlag(SHADOW_ALLOWED);
    }

    captionBar = g->addButton(g->getUniqueId(), nullptr);
    if (!captionBar)
        return false;
    decorate(captionBar, this);
    captionBar->setCaptionAutosize(getCaption(), false);
    captionBar->setTextHorizontalAlign(font::ALIGN_LEFT);
    captionBar->setTextVerticalAlign(font::ALIGN_VCENTER);
    // Only the height rule and the position are set here. The width depends on how many buttons
    // are shown, so arrangeStyle sets it, after reading the height the bar ended up with.
    sizeH(captionBar, layout::HT_FREE, 0);
    alignH(captionBar, layout::H_LEFT, 5);
    alignV(captionBar, layout::V_TOP, -4);

    // The caption buttons: member, colour class, icon cell. arrangeStyle
    // places them, the caption bar's width and the client area.
    auto makeCaptionButton = [&](button*& member, WIDGET_CLASS_COLOR k, float u, float v) {
        // member refers to the window's field, so a failed creation leaves that field null and
        // decorated stays false.
        member = g->addButton(g->getUniqueId(), nullptr);
        if (!member)
            return false;
        decorate(member, this);
        member->setjustColor(k);
        member->setCaptionAutosize(std::string(), false);
        member->getFlags().setFlag(FIXED_WIDTH | FIXED_HEIGHT);
        // arrangeStyle relies on this size: it centres the buttons with b - 16 and places them 18
        // pixels apart, which leaves 2 pixels between neighbours.
        member->setSize(16, 16);
        member->setCells(0, 48, 0, 64, 0, 80);
        member->adjustUV(0, 48);
        // The icon layer counts as part of the button: if it cannot be added, config fails as it
        // does for a missing button.
        return member->addLayer(u, v, WCC_CUSTOM_WIDGET);
    };
    if (!makeCaptionButton(buttonClose, WCC_BUTTON_CLOSE, 64, 64))
        return false;
    // Set before the handler is registered, so this store does not call showButtonClose while the
    // other two buttons are still missing.
    buttonCloseVisible = true;
    closeVisibleHandler = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate::fromMethod<&window::visibleButtonCloseChange>(this));
    buttonCloseVisible.registerEventOnChangeValue(closeVisibleHandler);
    if (!makeCaptionButton(buttonRestore, WCC_BUTTON_RESTORE, 48, 64))
        return false;
    if (!makeCaptionButton(buttonMinimize, WCC_BUTTON_ARROW, 64, 80))
        return false;

    desktop->setjustColor(WCC_WINDOW_CLIENT_AREA);
    desktop->connect(this, true);
    // From here on, drawing desktop draws the window's scene: the delegate is what leads to
    // windowDraw.
    desktop->drawDelegate
        = SYSTEM::sharedPointer<SYSTEM::delegate>(SYSTEM::delegate::fromMethod<&window::windowDraw>(this));
    desktop->getFlags().setFlag(RELATIVE_EVENTS);

    // The first call that can take effect, as all parts are now in place.
    arrangeStyle();

    // The frame parts redirect their events to the window, so one registration here serves
    // borders, corners and caption bar alike.
    listenOnFrame<&window::onMouseDrag>(this, MOUSE_LEFT_DRAG);
    listenOnFrame<&window::onMouseDragLeave>(this, MOUSE_LEFT_DRAG_LEAVE);
    listenOnFrame<&window::onMouseLeftClick>(this, MOUSE_LEFT_CLICK);
    listenOnFrame<&window::onBorderMouseMoveEnter>(this, MOUSE_MOVE_ENTER);
    listenOnFrame<&window::onBorderMouseMoveEnter>(this, MOUSE_MOVE);
    listenOnFrame<&window::onBorderMouseMoveLeave>(this, MOUSE_MOVE_LEAVE);
    listenOnFrame<&window::onWindowCaption>(this, CAPTION_CHANGE);
    listenOnFrame<&window::onWindowCaption>(this, FONT_CHANGE);

    // Font and caption are set after the listeners above, so that a change event raised here
    // reaches onWindowCaption and the next render brings the bar up to date.
    setIdFont("ID_FONT1", true);
    // The caption is copied first, so that setCaption is not given a reference to the very string
    // it replaces.
    setCaption(std::string(getCaption()), true);
    setTextHorizontalAlign(font::ALIGN_LEFT);

    // Runs the setter with the value the field already holds, now that there are frame parts for
    // it to act on.
    setResizable(resizable);
    _sizePositionChanged();
    return init();
}

// Only flags the change: several caption or font changes between two renders cost a single copy
// and layout in render.
void window::onWindowCaption(const inputEvent*) { flags.setFlag(CAPTION_DIRTY); }

// Lets code show or hide the close button by writing the field, without calling showButtonClose
// itself.
void window::visibleButtonCloseChange() { showButtonClose(buttonCloseVisible.cV()); }

// Places the caption bar, the buttons and the client area from the bar's height and the buttons'
// visibility. It must run again whenever either changes, as render and showOnlyClientArea do.
void window::arrangeStyle()
{
    if (!decorated())
        return;
    const float b = captionBar->getHeight();
    const bool close = buttonClose->visible.cV(), restore = buttonRestore->visible.cV();
    const int shown = (close ? 1 : 0) + (restore ? 1 : 0) + (buttonMinimize->visible.cV() ? 1 : 0);
    // Each shown button takes 18 pixels from the bar, besides a fixed 11: with three shown the
    // offset is -65, with one -29, with none -11.
    sizeW(captionBar, layout::W_FILL, -(18.0f * static_cast<float>(shown)) - 6 - 5);
    // Centres a 16 pixel button on the bar, whose own offset is -4. A bar 16 high gives -4, the
    // same line; a bar 24 high gives -8, shifted by half of the 8 pixels of difference.
    const float top = -4 - (b - 16) * 0.5f;
    alignH(buttonClose, layout::H_RIGHT, -7);
    alignV(buttonClose, layout::V_TOP, top);
    // The buttons fill the places -7, -25 and -43 from the right without holes: with the close
    // button hidden, restore moves to -7 and minimize to -25.
    alignH(buttonRestore, layout::H_RIGHT, close ? -25 : -7);
    alignV(buttonRestore, layout::V_TOP, top);
    alignH(buttonMinimize, layout::H_RIGHT, close && restore ? -43 : (close || restore) ? -25 : -7);
    alignV(buttonMinimize, layout::V_TOP, top);
    // With every frame part hidden, the client area takes the whole window, without offsets.
    if (isOnlyClientArea()) {
        sizeH(desktop, layout::HT_FILL, 0);
        sizeW(desktop, layout::W_FILL, 0);
        alignH(desktop, layout::H_CENTER, 0);
        alignV(desktop, layout::V_CENTER, 0);
    } else {
        // The client area gives up the bar's height and 8 pixels more: for b = 24 the offset is 1
        // - 33 = -32. A taller caption font therefore makes the content lower.
        sizeH(desktop, layout::HT_FILL, 1 - (b + 5 + 4));
        sizeW(desktop, layout::W_FILL, -9);
        alignH(desktop, layout::H_LEFT, 4);
        alignV(desktop, layout::V_BOTTOM, 4);
    }
    desktop->sizePositionChanged();
}

// --- content ---------------------------------------------------------------------------

bool window::addWidget(const std::string& id)
{
    widget* w = controller ? controller->getWidget(id) : nullptr;
    if (!w || !desktop)
        return false;
    w->invalidate();
    w->refresh();
    // The widget becomes a child of desktop, not of the window itself, so it lies in the client
    // area and saveChilds finds it there.
    return w->connect(desktop, true) != nullptr;
}

bool window::removeWidget(const std::string& id)
{
    // The id is looked up in the whole controller. The widget is only detached and stays stored
    // there, so addWidget can bring it back under the same id.
    widget* w = controller ? controller->getWidget(id) : nullptr;
    if (!w)
        return false;
    w->disconnectFromAllMaster();
    return true;
}

bool window::removeAndDeleteWidget(const std::string& id)
{
    // Queued unchecked: the erase after the next render skips an id the
    // controller does not hold by then.
    if (!controller)
        return false;
    controller->eraseAfter(id);
    // The erase waits for a render, so one is asked for here.
    refresh();
    return true;
}

// Nothing goes on the pending list: the child is attached at once, by its id, which the controller
// must already hold.
void window::attachReadChild(widget* child, pendingList&) { addWidget(child->getId()); }

void window::adoptWidget(widget* child) { addWidget(child->getId()); }

// --- decoration ---------------------------------------------------------------------------

std::array<widget*, 12> window::frameParts() const
{
    // Holds null for parts not made yet, so callers test each entry or call decorated first.
    // desktop is left out, which lets the frame be hidden while the content stays.
    return {borderLeft, borderRight, cornerBottomRight, cornerBottomLeft, borderBottom, cornerTopRight, cornerTopLeft,
        borderTop, captionBar, buttonClose, buttonMinimize, buttonRestore};
}

void window::showOnlyClientArea(bool on)
{
    if (!decorated())
        return;
    // Visibility changes before the layout, because arrangeStyle reads these same flags to choose
    // between the framed and the bare arrangement.
    for (widget* w : frameParts())
        w->visible = !on;
    arrangeStyle();
}

bool window::isOnlyClientArea() const
{
    // Worked out from the parts, not stored: a single visible one makes it false. Missing parts
    // count as hidden, so the answer is true before config.
    for (const widget* w : frameParts())
        if (w && w->visible.cV())
            return false;
    return true;
}

namespace {
const CORE::color& noColor()
{
    // Static because the colour getters return a reference, which has to outlive the call when
    // there is no part to ask.
    static const CORE::color none;
    return none;
}
} // namespace

void window::setDesktopColorNormal(const CORE::color& c)
{
    if (desktop)
        desktop->setColorNormal(c);
}
// Null before config. The state belongs to desktop, so the pointer must not be kept longer than
// the window's parts.
picturebox::textureState* window::getDesktopTextureState() { return desktop ? &desktop->getTextureState() : nullptr; }
const picturebox::textureState* window::getDesktopTextureState() const
{
    return desktop ? &desktop->getTextureState() : nullptr;
}
const CORE::color& window::getDesktopColorNormal() const { return desktop ? desktop->getColorNormal() : noColor(); }
void window::setCaptionColorNormal(const CORE::color& c)
{
    // Caption colours live in the bar alone: one set before config is dropped, and the getters
    // then answer with the shared default.
    if (captionBar)
        captionBar->setColorNormal(c);
}
const CORE::color& window::getCaptionColorNormal() const
{
    return captionBar ? captionBar->getColorNormal() : noColor();
}
void window::setCaptionColorDown(const CORE::color& c)
{
    if (captionBar)
        captionBar->setColorDown(c);
}
const CORE::color& window::getCaptionColorDown() const { return captionBar ? captionBar->getColorDown() : noColor(); }
void window::setCaptionColorHighlighted(const CORE::color& c)
{
    if (captionBar)
        captionBar->setColorHighlighted(c);
}
const CORE::color& window::getCaptionColorHighlighted() const
{
    return captionBar ? captionBar->getColorHighlighted() : noColor();
}
void window::setCaptionColorDisabled(const CORE::color& c)
{
    if (captionBar)
        captionBar->setColorDisabled(c);
}
const CORE::color& window::getCaptionColorDisabled() const
{
    return captionBar ? captionBar->getColorDisabled() : noColor();
}

// --- the widget's side ----------------------------------------------------------------------

void window::registerInputEventCallBack(EVENT_TYPE type, inputEventDelegate& d)
{
    // Outside code registers for the client area; the window's own frame handlers get round this
    // through listenOnFrame. Before config has made desktop, the window's own lists take the
    // callback.
    if (desktop)
        desktop->registerInputEventCallBack(type, d);
    else
        widget::registerInputEventCallBack(type, d);
}

void window::unRegisterInputEventCallBack(EVENT_TYPE type, inputEventDelegate& d)
{
    if (desktop)
        desktop->unRegisterInputEventCallBack(type, d);
    else
        widget::unRegisterInputEventCallBack(type, d);
}

void window::registerDropFileEventCallBack(dropFileEventDelegate& d)
{
    if (desktop)
        desktop->registerDropFileEventCallBack(d);
    else
        widget::registerDropFileEventCallBack(d);
}

void window::unRegisterDropFileEventCallBack(dropFileEventDelegate& d)
{
    if (desktop)
        desktop->unRegisterDropFileEventCallBack(d);
    else
        widget::unRegisterDropFileEventCallBack(d);
}

void window::refresh()
{
    // Asks the controller, so the whole GUI is refreshed and not this window alone.
    if (controller)
        controller->refresh();
}

void window::setOnFocusOnClick()
{
    if (desktop)
        desktop->setOnFocusOnClick();
}

void window::render(RENDERING::renderingContext* rc)
{
    // Without a caption bar the flag stays set and the change waits for a render that has one.
    if (flags.isFlagSet(CAPTION_DIRTY) && captionBar) {
        // The font goes first, because setCaptionAutosize below measures the caption with it.
        captionBar->setIdFont(std::string(getIdFont()), false);
        captionBar->setTextHorizontalAlign(getTextHorizontalAlign());
        captionBar->setTextVerticalAlign(getTextVerticalAlign());
        captionBar->setCaptionAutosize(std::string(getCaption()), false);
        captionBar->setTextColorNormal(getTextColorNormal());
        captionBar->setTextColorHighlighted(getTextColorHighlighted());
        captionBar->setTextColorDisabled(getTextColorDisabled());
        captionBar->setTextColorDown(getTextColorDown());
        // The new font or text may have changed the bar's height, on which the buttons and the
        // client area depend.
        arrangeStyle();
        flags.clearFlag(CAPTION_DIRTY);
    }
    widget::render(rc);
}

bool window::saveChilds(IO::XML::xmlNode* node)
{
    if (!desktop)
        return true;
    // Saved content hangs from desktop. The frame is not written, since config builds it anew for
    // each window.
    for (widget* child : desktop->getChildren())
        if (!child->isPrivate())
            child->saveToXML(node);
    return true;
}

bool window::saveAttrib(IO::XML::xmlElement* e)
{
    widget::saveAttrib(e);
    e->setAttribute("BUTTON_CLOSE", isButtonClose() ? 1 : 0);
    e->setAttribute("BUTTON_RESTORE", isButtonRestore() ? 1 : 0);
    e->setAttribute("BUTTON_MINIMIZE", isButtonMinimized() ? 1 : 0);
    e->setAttribute("RESIZABLE", isResizable() ? 1 : 0);
    e->setAttribute("SHOW_ONLY_CLIENT_AREA", isOnlyClientArea() ? 1 : 0);
    return true;
}

bool window::openAttrib(const IO::XML::xmlElement& e)
{
    widget::openAttrib(e);
    // v is used only after a successful query, so an attribute absent from the file leaves the
    // present setting alone.
    int v = 0;
    if (queryDescriptorInt(e, "BUTTON_CLOSE", v))
        showButtonClose(v != 0);
    if (queryDescriptorInt(e, "BUTTON_RESTORE", v))
        showButtonRestore(v != 0);
    if (queryDescriptorInt(e, "BUTTON_MINIMIZE", v))
        showButtonMinimized(v != 0);
    if (queryDescriptorInt(e, "RESIZABLE", v))
        setResizable(v != 0);
    if (queryDescriptorInt(e, "SHOW_ONLY_CLIENT_AREA", v))
        showOnlyClientArea(v != 0);
    return true;
}

// The base step by itself, which config uses; sizePositionChanged adds applying the show mode
// again.
void window::_sizePositionChanged() { widget::sizePositionChanged(); }

void window::sizePositionChanged()
{
    _sizePositionChanged();
    setWindowShowMode(getWindowShowMode());
}

void window::computeSizePositionChanged()
{
    widget::computeSizePositionChanged();
    // Comes after the base layout, so that desktop is read at its new place. Passing true stores
    // all four values even when equal, so the scene's viewport is notified at every layout.
    followClientArea(true);
}

void window::followClientArea(bool always)
{
    if (!desktop || !renderContext)
        return;
    const point3f a = desktop->getAbsolutePos();
    // Compares whole pixels: positions and sizes lose their fractions first, so a move from 10.2
    // to 10.9 stores nothing when always is false.
    const int rect[4] = {static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(desktop->getWidth()),
        static_cast<int>(desktop->getHeight())};
    SYSTEM::field<int>* fields[4]
        = {&renderContext->x, &renderContext->y, &renderContext->width, &renderContext->height};
    for (int i = 0; i < 4; ++i)
        if (always || fields[i]->cV() != rect[i])
            *fields[i] = rect[i];
}

void window::widgetUpdate(RENDERING::renderingContext*, SYSTEM::updateContext*)
{
    if (frameTiming)
        frameTiming->updateUPSTime();
    update();
}

void window::windowDraw()
{
    // This is the controller's context, which is drawing the GUI, not the window's own
    // renderContext. Without it or desktop the scene is still drawn, but with no clipping or
    // viewport of its own.
    RENDERING::renderingContext* rc = controller ? controller->getRenderingContext() : nullptr;
    if (!rc || !desktop) {
        draw();
        return;
    }
    // The client area may have settled after the window: content that asks
    // for its size first computes the window inside the client area's own
    // layout, before the client area has its new size. Only changes are
    // stored here: every store notifies the scene's viewport.
    followClientArea(false);
    RENDERING::renderer* r = rc->getRenderer();
    // The GUI's pixel space is set on the renderer directly, not through the
    // stacks: it comes back after the scene.
    MATH::matrix4<float> projection, view, world;
    // Kept as copies, because the scene changes the renderer's current matrices while it draws.
    if (r) {
        projection = r->getCurrentCameraState().proj().cV();
        view = r->getCurrentCameraState().view().cV();
        world = r->getCurrentTransformState().world().cV();
    }
    // The scene sees the client area as its viewport and cannot draw
    // outside it.
    const point3f a = desktop->getAbsolutePos();
    const float w = desktop->getWidth(), h = desktop->getHeight();
    guiPainter& p = painter();
    if (!p.pushScissor(clipRect{a.x, a.y, w, h})) {
        // Nothing of the client area can show (a pass drawing another part
        // of the window): the scene is not drawn at all.
        p.popScissor();
        return;
    }
    RS::renderStateStack* states = r ? rc->getRenderStateStack() : nullptr;
    // The client area's position is relative to the host's viewport, so the host's origin is
    // added: host x 100 and a.x 24.6 give 124.
    RS::viewportstate viewport(rc->x.cV() + static_cast<int>(a.x), rc->y.cV() + static_cast<int>(a.y),
        static_cast<int>(w), static_cast<int>(h), false, RS::viewportstate::VIEWPORT_FREE);
    // The stack gets the address of a local, as it does for noTexture below, so both objects must
    // outlive the matching popState calls. The result is kept so that a push that failed is not
    // popped.
    const bool viewportPushed = states && states->pushState(RS::renderstate::RS_VIEWPORT, &viewport, true);
    // The scene starts without the GUI's skin texture: a scene that draws
    // before it binds its own textures would otherwise be tinted by it.
    RENDERING::INSTANCING::textureInstance noTexture(rc->getTextureStorage());
    const bool texturePushed = states && states->pushState(guiPainter::CHANNEL_TEXTURE0, &noTexture, true);
    rc->getCameraStack()->pushCameraState(&camera, true);
    rc->getTransformStack()->pushTransformState(transform, true);
    draw();
    // The pops mirror the pushes in reverse order; a draw that leaves its own states on the stacks
    // would upset them.
    rc->getTransformStack()->popTransformState(true);
    rc->getCameraStack()->popCameraState(true);
    if (texturePushed)
        states->popState(guiPainter::CHANNEL_TEXTURE0, true);
    if (viewportPushed)
        states->popState(RS::renderstate::RS_VIEWPORT, true);
    p.popScissor();
    if (r) {
        // Has to follow the pops, so that nothing they set on the renderer replaces the GUI's
        // saved matrices.
        r->setCameraState(projection, view);
        r->setTransformState(world);
    }
}

// --- the winBase side ------------------------------------------------------------------------

void window::closeWindow()
{
    closing = true;
    // The flag is tested again after this call, which gives windowIsClosing the chance to clear it
    // and keep the window open.
    windowIsClosing(closing);
    // Queued instead of erased at once, since the close may come from one of the window's own
    // buttons, whose event is still being handled.
    if (closing && controller)
        controller->eraseAfter(getId());
}

MATH::point2<float> window::getAbsoluteBaricenter()
{
    // The centre in the engine window's outer coordinates: with the host at x 100, the window at
    // 40 and a width of 120, x is 200. Without a host its share is 0 and the result is relative to
    // the GUI.
    float px = 0, py = 0;
    if (SYSTEM::winMain* host = controller ? controller->getEngineWindow() : nullptr) {
        px = host->getPositionX();
        py = host->getPositionY();
    }
    const point3f a = getAbsolutePos();
    return MATH::point2<float>(px + a.x + getWidth() * 0.5f, py + a.y + getHeight() * 0.5f);
}

void window::setMousePosition(const MATH::point2<float>& p) { setMousePosition(p.x, p.y); }

void window::setMousePosition(float x, float y)
{
    auto* g = dynamic_cast<guiController*>(gui);
    SYSTEM::winMain* host = g ? g->getEngineWindow() : nullptr;
    if (!host)
        return;
    // x and y count from the window's own position, frame included, not from the client area:
    // window at 40 and x 10 give 50 for the host.
    const point3f a = getAbsolutePos();
    host->setMousePosition(a.x + x, a.y + y);
}

void window::registerAbsoluteInputEventCallBack(EVENT_TYPE type, inputEventDelegate& d)
{
    // These callbacks go to the engine window and are not tied to this one, so whoever registers
    // one must also take it off. A type out of range is ignored without notice.
    SYSTEM::winMain* host = controller ? controller->getEngineWindow() : nullptr;
    if (host && type >= 0 && type < EVENT_TYPE_COUNT)
        host->registerAbsoluteInputEventCallBack(type, d);
}

void window::unRegisterAbsoluteInputEventCallBack(EVENT_TYPE type, inputEventDelegate& d)
{
    SYSTEM::winMain* host = controller ? controller->getEngineWindow() : nullptr;
    if (host && type >= 0 && type < EVENT_TYPE_COUNT)
        host->unRegisterAbsoluteInputEventCallBack(type, d);
}

void window::setMouseCursor(HICON cursor)
{
    // A nested window's owner is the enclosing window, which passes the call on in the same way
    // until it reaches the engine window.
    if (SYSTEM::winBase* owner = getWindow())
        owner->setMouseCursor(cursor);
}

void window::setPreviousMouseCursor()
{
    if (SYSTEM::winBase* owner = getWindow())
        owner->setPreviousMouseCursor();
}

const window::HICON& window::getMouseCursor() const
{
    // Static because the result is a reference and there may be no owner whose cursor it could
    // name.
    static const HICON none = 0;
    const SYSTEM::winBase* owner = getWindow();
    return owner ? owner->getMouseCursor() : none;
}

const window::HICON& window::getPreviousMouseCursor() const
{
    static const HICON none = 0;
    const SYSTEM::winBase* owner = getWindow();
    return owner ? owner->getPreviousMouseCursor() : none;
}

// --- factories -------------------------------------------------------------------------------

SYSTEM::winBase* guiController::windowOf(GUI::window* win) const
{
    // The cast selects the winBase half of the window, so that both branches have one type. A null
    // parent means the engine window.
    return win ? static_cast<SYSTEM::winBase*>(win) : engineWindow;
}

widget* guiController::parentOf(GUI::window* win) const
{
    // A parent whose client area does not exist yet counts as no parent, and the window goes on
    // the controller's own desktop.
    return win && win->getDesktop() ? static_cast<widget*>(win->getDesktop()) : desktop;
}

widget* guiController::storeWindow(const std::string& id, widget* made, GUI::window* parent)
{
    // Takes ownership of made at once, so that each early return below releases it, also when the
    // list refuses the id.
    SYSTEM::sharedPointer<widget> owner(made);
    if (!made || made->getClass() != WC_WINDOW)
        return nullptr;
    // Only GUI windows carry class code 16.
    auto* w = static_cast<GUI::window*>(made);
    w->setId(id);
    if (!widgets.addEntry(id, owner))
        return nullptr;
    // The order matters: config needs the controller from prepare, and the window is stored
    // beforehand so that a failed config can be undone by its id. owner still holds the window
    // while erase runs.
    w->prepare(this, windowOf(parent));
    w->connect(parentOf(parent), true);
    if (!w->config()) {
        erase(id);
        return nullptr;
    }
    return w;
}

GUI::window* guiController::addWindow(const std::string& id, GUI::window* parent)
{
    // The constructor gets the owner here and prepare sets the same one again. A null from
    // storeWindow stays null through the cast.
    return static_cast<GUI::window*>(storeWindow(id, new GUI::window(windowOf(parent)), parent));
}

GUI::window* guiController::addWindow(GUI::window* parent) { return addWindow(std::string(getUniqueId()), parent); }

GUI::window* guiController::getWindow(const std::string& id) { return getWidgetAs<GUI::window>(id, WC_WINDOW); }
const GUI::window* guiController::getWindow(const std::string& id) const
{
    return getWidgetAs<GUI::window>(id, WC_WINDOW);
}

} // namespace VYR::GUI
