/*
 * Fills three toolboxes from their descriptors: a tooth chart with numbers and colours, a help box
 * that grows with its text, and a set of workflow pictures. Each loadGui opens its descriptor,
 * finds the widgets by prefixed name, fails if a required one is missing, and then calls
 * bindVisibility. That shared step ties the toolbox's visible flag to the application's current
 * state, so it shows only in the states listed in stateSet. The tooth chart also listens to its
 * own showMode and to the numbering scheme in the settings, and updates itself when either
 * changes.
 */
#include "app/frame/gToolboxes.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"
#include "app/frame/toothNumbers.h"
#include "engine/rendering/textureStorage.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/richtextbox.h"
#include "engine/gui/widgets/textedit.h"
#include "engine/gui/widgets/toolbox.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/rendering/renderingContext.h"

#include <algorithm>
#include <string>

using namespace VYR;
using GUI::layout;

namespace {

// Lays w out to fill its parent, centred both ways.
void fillParent(GUI::widget* w)
{
    // These are layout rules and not fixed sizes, so the widget follows its parent when that is
    // resized.
    layout& l = w->getLayout();
    l.setWidthSizeLayout(layout::W_FILL, 0, false);
    l.setHeightSizeLayout(layout::HT_FILL, 0, false);
    l.setHorizontalAlignment(layout::H_CENTER, 0, false);
    l.setVerticalAlignment(layout::V_CENTER, 0, false);
}

} // namespace

// --- the shared part ----------------------------------------------------------

gToolboxBase::gToolboxBase() = default;

// The widgets may die first (with their window) or later: each link goes
// with whichever end dies first, so neither destructor touches the other.
gToolboxBase::~gToolboxBase() = default;

void gToolboxBase::onCurrentStateChange(SYSTEM::engine<bool>* target)
{
    // The entry is looked up by the name bindVisibility gave it, so the two strings must match.
    // With stateSet {3, 5} and state 5 the result is true; an entry that is absent or of another
    // type hides the toolbox, as does an empty set.
    auto* state = dynamic_cast<SYSTEM::field<unsigned long>*>(target->getEntry("CURRENT_STATE"));
    const bool shown = state && stateSet.count(static_cast<int>(state->cV())) != 0;
    target->V() = shown;
}

void gToolboxBase::bindVisibility(applicationInterface* application)
{
    // The toolbox must have been found before this runs; each loadGui checks that first. Without a
    // state manager no link is made and the visible flag keeps the value it has.
    toolbox->gradient = 45;
    if (!application || !application->stateManager)
        return;
    // The input and the delegate are set before the toolbox is connected, so the engine can
    // already compute when its value is first asked for.
    visibility = std::make_unique<SYSTEM::engine<bool>>();
    visibility->addEntry("CURRENT_STATE", &application->stateManager->currentState);
    visibility->computeDelegate = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate1::fromMethod<&gToolboxBase::onCurrentStateChange>(this, visibility.get()));
    toolbox->visible.connect(visibility.get(), true);
}

// --- teeth --------------------------------------------------------------------

gToolboxTeeth::gToolboxTeeth() : showMode(2), refreshFlag(true)
{
    // Both handlers are kept as members because removing one from an event takes the same pointer
    // that was registered.
    showModeHandler = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate::fromMethod<&gToolboxTeeth::onShowModelModeChanged>(this));
    numberingHandler = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate::fromMethod<&gToolboxTeeth::refreshToothNumberLabels>(this));
}

gToolboxTeeth::~gToolboxTeeth()
{
    // The settings outlive the main window, which owns the toolbox.
    if (application && application->settings)
        application->settings->crownNumeration.removeEventOnChangeValue(numberingHandler);
}

bool gToolboxTeeth::loadGui(GUI::guiController* gui, applicationInterface* app, orthoWorkSheet* sheet)
{
    application = app;
    worksheet = sheet;
    RENDERING::renderingContext* context = gui->getRenderingContext();
    CORE::textureStorage* textures = context ? context->getTextureStorage() : nullptr;
    // A missing texture storage or archive ends loading here, before any widget is created.
    if (!textures
        || !textures->loadTextureResourceFromResourceFileZip("gToolboxTeethRes.zip", "zip", "gToolboxTeeth.arc"))
        return false;
    const std::string prefix = "gToolboxTeeth_";
    if (!gui->openFromResource("gToolboxTeeth.aui", "aui", nullptr, prefix, true))
        return false;
    toolbox = gui->getToolbox(prefix + "gToolbox");
    upperArch = gui->getPicturebox(prefix + "gPicUp");
    lowerArch = gui->getPicturebox(prefix + "gPicDown");
    if (!toolbox || !upperArch || !lowerArch)
        return false;
    for (int i = 0; i < 16; ++i) {
        upperTeeth[i] = gui->getPicturebox(prefix + "gPicToothUp" + std::to_string(i));
        lowerTeeth[i] = gui->getPicturebox(prefix + "gPicToothDown" + std::to_string(i));
        if (!upperTeeth[i] || !lowerTeeth[i])
            return false;
        GUI::label* lower = gui->addLabel(nullptr);
        GUI::label* upper = gui->addLabel(nullptr);
        const std::pair<GUI::label*, GUI::picturebox*> pairs[] = {{lower, lowerTeeth[i]}, {upper, upperTeeth[i]}};
        for (const auto& [number, picture] : pairs) {
            // The number becomes a child of its tooth's picture and passes mouse input on to it,
            // so a click on the digits counts as a click on the tooth. All 32 numbers share
            // refreshFlag as their visible flag, so one write shows or hides them together.
            number->connect(picture, true);
            fillParent(number);
            number->setRedirect(picture);
            number->visible.connect(&refreshFlag, true);
        }
        lowerNumbers[i] = lower;
        upperNumbers[i] = upper;
    }
    upperGroup = gui->getWidgetgroup(prefix + "gWidgetgroupUp");
    upperLine0 = gui->getLabel(prefix + "gLabelUp0");
    upperLine1 = gui->getLabel(prefix + "gLabelUp1");
    lowerGroup = gui->getWidgetgroup(prefix + "gWidgetgroupDown");
    lowerLine0 = gui->getLabel(prefix + "gLabelDown0");
    lowerLine1 = gui->getLabel(prefix + "gLabelDown1");
    if (!upperGroup || !lowerGroup || !upperLine0 || !upperLine1 || !lowerLine0 || !lowerLine1)
        return false;
    upperGroup->setShadow(GUI::WIDGET_SHADOW(3));
    lowerGroup->setShadow(GUI::WIDGET_SHADOW(3));
    bindVisibility(application);
    // The handlers are registered only after every widget has been found, so no event can reach a
    // half-filled toolbox.
    showMode.registerEventOnChangeValue(showModeHandler);
    if (application && application->settings)
        application->settings->crownNumeration.registerEventOnChangeValue(numberingHandler);
    clear();
    refreshToothNumberLabels();
    return true;
}

void gToolboxTeeth::refreshToothNumberLabels()
{
    // Without settings the FDI scheme is used. This runs once from loadGui and again whenever
    // crownNumeration changes, and it replaces only the label texts; colours and tooltips stay.
    const int scheme = application && application->settings
        ? static_cast<int>(application->settings->crownNumeration.cV())
        : toothNumbers::FDI;
    for (int i = 0; i < toothNumbers::POSITIONS; ++i) {
        if (upperNumbers[i])
            upperNumbers[i]->setCaption(toothNumbers::number(scheme, toothNumbers::UPPER, i), true);
        if (lowerNumbers[i])
            lowerNumbers[i]->setCaption(toothNumbers::number(scheme, toothNumbers::LOWER, i), true);
    }
}

void gToolboxTeeth::autosizeGroups()
{
    if (upperGroup)
        upperGroup->autosize();
    if (lowerGroup)
        lowerGroup->autosize();
}

void gToolboxTeeth::clear()
{
    // Mode 2 shows both arches again, whichever one was picked before.
    showMode = 2;
    const CORE::color white(255, 255, 255, 255);
    for (int i = 0; i < 16; ++i) {
        for (GUI::picturebox* tooth : {upperTeeth[i], lowerTeeth[i]}) {
            if (!tooth)
                continue;
            // White replaces any colour given through setToothColour.
            tooth->setColorNormal(white);
            tooth->setToolTip("");
        }
    }
    for (GUI::label* line : {upperLine0, lowerLine0})
        if (line)
            line->setCaption("", true);
    autosizeGroups();
    for (GUI::label* line : {upperLine1, lowerLine1})
        if (line)
            line->setCaption("", true);
    // The groups were fitted above while the second lines still held their text; this call
    // measures them with both lines empty.
    autosizeGroups();
    refreshFlag = true;
}

void gToolboxTeeth::onShowModelModeChanged()
{
    // Mode 0 shows the upper arch alone, 1 the lower alone and 2 both. Any other value leaves the
    // arches as they are.
    if (upperArch && lowerArch) {
        switch (showMode.cV()) {
        case 0:
            upperArch->visible = true;
            lowerArch->visible = false;
            break;
        case 1:
            upperArch->visible = false;
            lowerArch->visible = true;
            break;
        case 2:
            upperArch->visible = true;
            lowerArch->visible = true;
            break;
        default:
            break;
        }
    }
    // Hiding or showing an arch changes the height of the content, so the toolbox is fitted after
    // the switch.
    if (toolbox)
        toolbox->autosize();
}

void gToolboxTeeth::setToothColour(int arch, int position, const CORE::color& colour)
{
    // Positions outside 0 to 15 are ignored. The arch is coded as in showMode, so arch 2 with
    // position 3 colours the fourth picture of both rows.
    if (position < 0 || position >= 16)
        return;
    if ((arch == 0 || arch == 2) && upperTeeth[position])
        upperTeeth[position]->setColorNormal(colour);
    if ((arch == 1 || arch == 2) && lowerTeeth[position])
        lowerTeeth[position]->setColorNormal(colour);
}

// --- help ---------------------------------------------------------------------

namespace {

void fitTextBoxNow(GUI::textedit* box, GUI::richtextbox* text, float minimumHeight)
{
    // The rows wrap at the width the text takes in the box now.
    text->getLayout().update();
    const auto& margin = box->getMargin();
    // In spite of its name this is a height and not a count of lines, since the margins are added
    // straight to it. With margins of 4 and 4 and a minimum of 64, a text 30 high needs 38 and the
    // box stays at 64; a text 90 high makes it 98. An empty text gives the minimum.
    const int rows = text->getTextHeight();
    const float needed = rows > 0 ? static_cast<float>(rows) + margin.z + margin.w : 0.0f;
    box->setHeight(std::max(minimumHeight, needed));
    // The text is laid out again because the box around it has just changed height.
    text->getLayout().update();
    box->refresh();
}

} // namespace

void fitTextBox(GUI::textedit* box, GUI::richtextbox* text, float minimumHeight, std::function<void()> refitted)
{
    if (!box || !text)
        return;
    // The first fit does not call refitted, so the caller has to size whatever holds the box
    // itself, as showHelp does at its end.
    fitTextBoxNow(box, text, minimumHeight);
    // From here on, each time the text wraps anew the box is fitted again and then the caller's
    // function runs, if there is one. Plain pointers are captured, so the box must live as long as
    // the text can still wrap.
    text->setOnRewrap([box, text, minimumHeight, refitted = std::move(refitted)] {
        fitTextBoxNow(box, text, minimumHeight);
        if (refitted)
            refitted();
    });
}

bool gToolboxHelp::loadGui(applicationInterface* application, GUI::guiController* gui)
{
    const std::string prefix = "gToolboxHelp_";
    if (!gui->openFromResource("gToolboxHelp.aui", "aui", nullptr, prefix, true))
        return false;
    toolbox = gui->getToolbox(prefix + "gToolboxHelp");
    samplePanel = gui->getPanel(prefix + "gPanelSupportSample");
    samplePicture = gui->getPicturebox(prefix + "gPicSample");
    keyPanel = gui->getPanel(prefix + "gPanelSupportKey");
    keyPicture = gui->getPicturebox(prefix + "gPicKey");
    separator = gui->getSeparator(prefix + "gSeparator5");
    textBox = gui->getTextedit(prefix + "gTextedit");
    // Only the toolbox and the text box are required. The panels and the separator may be missing
    // from the descriptor and are tested for null where they are used.
    if (!toolbox || !textBox)
        return false;
    textBox->setHeight(64);
    // The rich text is made here and not in the descriptor, then placed inside the text box and
    // laid out to fill it; showHelp writes into it.
    text = gui->addRichtextbox(nullptr);
    text->connect(textBox, true);
    fillParent(text);
    text->appendLine(GUI::font::ALIGN_HCENTER);
    bindVisibility(application);
    return true;
}

void gToolboxHelp::showHelp(float textHeight, const std::string& title, const std::string& helpText, bool showText)
{
    if (!toolbox || !textBox || !text)
        return;
    // The old text goes first, so that each call replaces the help and does not add to it. The
    // textHeight parameter is only the least height of the box; a longer text makes it taller.
    text->clearCaption();
    text->appendLine(GUI::font::ALIGN_HCENTER);
    text->append(helpText, CORE::color(0, 0, 0, 255), "ID_FONT1");
    // The handler holds widgets only: they live as long as the text.
    fitTextBox(textBox, text, textHeight, [box = toolbox] {
        box->autosize();
        box->refresh();
    });
    text->refresh();
    toolbox->setCaption(title, true);
    textBox->visible = showText;
    textBox->visible.touch();
    if (separator) {
        // The separator has a purpose only between a visible panel and a visible text. With the
        // key panel shown but showText false, for example, it is hidden.
        const bool panelShown = (keyPanel && keyPanel->visible.cV()) || (samplePanel && samplePanel->visible.cV());
        if (!(panelShown && textBox->visible.cV())) {
            separator->visible = false;
            separator->visible.touch();
        }
    }
    // This comes last because title, text height and separator all affect the size.
    toolbox->autosize();
    toolbox->refresh();
}

void gToolboxHelp::setSamplePanelVisible(bool shown)
{
    // The caption and the help text are left alone; only the panel's flag changes, and the toolbox
    // is then fitted to the new content.
    if (samplePanel)
        samplePanel->visible = shown;
    fitToContent();
}

void gToolboxHelp::setKeyPanelVisible(bool shown)
{
    if (keyPanel)
        keyPanel->visible = shown;
    fitToContent();
}

void gToolboxHelp::fitToContent()
{
    // A panel shown after the help text was put in makes the content taller
    // than the toolbox: without this the toolbox would scroll, its text
    // wrapped narrower than it was fitted, and cut.
    if (!toolbox)
        return;
    // The size is settled before the refresh, so the refresh works with the new height.
    toolbox->autosize();
    toolbox->refresh();
}

// --- workflow -----------------------------------------------------------------

bool gToolboxWorkflow::loadGui(applicationInterface* application, GUI::guiController* gui)
{
    const std::string prefix = "gToolboxWorkflow_";
    if (!gui->openFromResource("gToolboxWorkflow.aui", "aui", nullptr, prefix, true))
        return false;
    toolbox = gui->getToolbox(prefix + "gToolbox");
    // The descriptor counts its pictures from 1, so steps[0] is "gPic1" and steps[5] is "gPic6". A
    // picture that is not found stays null and is skipped later.
    for (int i = 0; i < 6; ++i)
        steps[i] = gui->getPicturebox(prefix + "gPic" + std::to_string(i + 1));
    current = gui->getPicturebox(prefix + "gPicCurrent");
    if (!toolbox)
        return false;
    bindVisibility(application);
    // Clearing here makes the toolbox start with every step hidden and no title, whatever the
    // descriptor had set.
    clear();
    return true;
}

void gToolboxWorkflow::clear()
{
    for (GUI::picturebox* picture : steps) {
        if (!picture)
            continue;
        // Picture and tooltip are emptied as well as hidden, so a step made visible again does not
        // bring back those of an earlier workflow.
        picture->clearPicture();
        picture->setToolTip("");
        picture->visible = false;
    }
    if (current) {
        current->clearPicture();
        current->setToolTip("");
        current->visible = false;
    }
    if (toolbox)
        toolbox->setCaption("", true);
}
