/*
 * Builds the database window, words its widgets and ties its visibility to the application state.
 * initScene sets up the render target, then the record schema, then calls loadGui, which opens one
 * descriptor after another, looks up their widgets by id, binds the handlers and fills the record
 * items. The arrays views, adds, viewBoxes and shown share one index, the KIND value, and
 * modeButtons holds the selection button first and the add button of a kind at 1 + kind. loadGui
 * ends by registering for state changes, so from then on onCurrentStateChanged decides whether the
 * window is visible. Activation takes two steps: activate raises activatePending, and the next
 * update carries out the rest.
 */
#include "app/cases/gwDB.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/cases/caseInfoFile.h"
#include "app/frame/applicationInterface.h"
#include "app/frame/applicationStateManager.h"
#include "app/frame/viewScene.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/combobox.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/textedit.h"
#include "engine/gui/widgets/toolbox.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/textureStorage.h"
#include "engine/system/console.h"
#include "engine/windows/winBase.h"
#include "platform/dialog/dialog.h"
#include "platform/time/clock.h"
#include "platform/win/messageBox.h"

using namespace VYR;
using GUI::widget;
using SYSTEM::INPUT::EVENT_TYPE;

namespace {

// The order is part of the code: loadGui opens the view of a kind as entry 1 + kind and its add
// form as entry 5 + kind. DOCTOR (1), for example, gives entry 2, ToolboxViewDoctor.aui, and entry
// 6, formAddDoctor.aui. An entry inserted in between would shift both lookups.
const char* const DESCRIPTORS[] = {"formDB.aui", "ToolboxViewSurgery.aui", "ToolboxViewDoctor.aui",
    "toolboxViewPatient.aui", "FormSelect.aui", "formAddSurgery.aui", "formAddDoctor.aui", "formAddPatient.aui"};

// Indexed by KIND, so the order has to stay surgery, doctor, patient.
const char* const ITEM_ICONS[] = {"RES_SURGERY", "RES_DOCTOR", "RES_PATIENT"};

// The translation texts of the three record kinds (view titles, labels).
const int KIND_TEXT[] = {199, 200, 201};

// Shared by the two bottom bars and the command column; activate sets it on the column again each
// time the window is shown.
const CORE::color PANEL_SHADE(0, 0, 0, 150);

} // namespace

// A picture box showing a texture of the window's pack.
void showPicture(GUI::picturebox* picture, const std::string& texture)
{
    // Callers pass the result of find straight in, so an absent picture box is simply skipped and
    // does not make the build fail.
    if (!picture)
        return;
    picture->setPicture(texture);
    picture->setPictureEnabled(true);
    picture->setApplyMode(2);
    picture->setColorNormal(CORE::color(255, 255, 255, 255));
}

namespace {

// Narrows the insets above and below a field's text until its font's line
// fits: the forms' fields are 20 pixels high, and the usual insets of 5
// would leave 10 for an 11-pixel line, which the field then never draws.
void fitTextBox(GUI::textedit* field)
{
    // Without a font there is no line height to fit, and the insets stay as they are.
    const GUI::font* f = field->getCaptionText().getFont();
    if (!f)
        return;
    widget::point4f& m = field->getMargin();
    const float spare = field->getHeight() - static_cast<float>(f->getPixelHeight());
    // With a height of 20 and an 11-pixel line, spare is 9; the usual 5 + 5 = 10 exceeds it, so
    // inset becomes floor(4.5) = 4 and the two insets take 8. Insets that already fit are left
    // alone.
    if (m.z + m.w <= spare)
        return;
    // The floor at zero covers a font taller than the field, where spare is negative. The minimum
    // taken below keeps an inset that is already smaller than the computed one, so this function
    // never widens a margin.
    const float inset = std::max(0.0f, std::floor(spare / 2));
    m.z = std::min(m.z, inset);
    m.w = std::min(m.w, inset);
    // The margins were written through a reference, so the field has to be told to work out its
    // geometry again.
    field->sizePositionChanged();
}

} // namespace

// Leaves out id, day, month and year, so a caller that needs those must handle them itself, as
// loadGui does when it binds the date fields. Fields the form lacks are skipped, and the result
// holds no null pointer.
std::vector<gwDB::textedit*> gwDB::recordForm::texts() const
{
    std::vector<textedit*> out;
    for (textedit* t : {name, secondName, address, city, zip, tel, fax, mail, note, chart})
        if (t)
            out.push_back(t);
    return out;
}

// The case list has no work sheet until loadGui hands it the window's own, so workSheet must be
// set before loadGui runs.
gwDB::gwDB(SYSTEM::winBase* owner) : gWinInterface(nullptr, owner) { caseList.workSheet = nullptr; }

// The state handler is a delegate to this object. It has to leave the state manager's list before
// the window is gone, or the next state change would call into a destroyed object.
gwDB::~gwDB()
{
    if (stateBound && application && application->stateManager)
        application->stateManager->currentState.removeEventOnChangeValue(stateHandler);
}

// Gives null when there is no controller, when the id is unknown and also when the widget is of
// another type than T. A caller's null check therefore tests the type as well. The descriptor that
// holds the widget must have been opened before.
template <class T> T* gwDB::find(const std::string& id)
{
    GUI::guiController* gui = getController();
    return gui ? dynamic_cast<T*>(gui->getWidget(id)) : nullptr;
}

// The handler is a template argument, fixed at compile time, which is why loadGui has to branch on
// the kind to choose one. A null widget is ignored, so fields that a form lacks can be passed
// without a test.
template <auto Method> void gwDB::bind(widget* w, EVENT_TYPE type)
{
    if (!w)
        return;
    auto d = SYSTEM::INPUT::inputEventDelegate::fromMethod<Method>(this);
    w->registerInputEventCallBack(type, d);
}

// Returns a reference, so the case without an application needs a string that outlives the call;
// the static one serves for that.
const std::string& gwDB::text(int index) const
{
    static const std::string none;
    return application ? application->getText(static_cast<size_t>(index)) : none;
}

// Works before a host or an application is set: the box then has no owner window or an empty
// title.
int gwDB::messageBox(const std::string& message, unsigned flags)
{
    return plat::dialog::messageBox(
        host ? host->getHWnd() : 0, message, application ? application->title : std::string(), flags);
}

// --- building ---------------------------------------------------------------------

bool gwDB::initScene()
{
    // The scene: a target cleared to black and a viewport, both following
    // the window's drawing area.
    if (RENDERING::renderingContext* context = getRenderingContext()) {
        auto* target = addFollowingTarget(sceneController, context, CORE::color(0, 0, 0, 255));
        auto* viewport = addFollowingViewport(sceneController, context);
        // The viewport hangs below the target, and the target becomes the root, so the scene is
        // reached through the target.
        viewport->connect(target, true);
        sceneController.setRoot(target);
    }
    showOnlyClientArea(true);
    // The database object gets the application before it is first used. The schema has to stand
    // before loadGui, which already asks for new ids and reads the stored records.
    records.application = application;
    if (!records.createSchema())
        return false;
    if (!loadGui())
        return false;
    if (GUI::guiController* gui = getController())
        gui->setSkin(GUI::guiController::GUI_IBRID_SKIN);
    return true;
}

bool gwDB::loadDescriptor(const char* name)
{
    GUI::guiController* gui = getController();
    return gui && gui->openFromResource(name, "AUI", this, "", true);
}

// Ids are the prefix plus a fixed suffix. The name field is the exception: a doctor or patient
// view uses FirstName, as in gDBViewPFirstName, while the surgery view and the add forms use Name,
// as in gDBViewSName and gDBpName. Returns false when a field required for this kind is absent;
// the pointers found up to then stay set.
bool gwDB::lookUpForm(recordForm& form, const std::string& p, bool view, int kind)
{
    const bool person = kind != SURGERY;
    form.name = find<textedit>(p + (view && person ? "FirstName" : "Name"));
    form.address = find<textedit>(p + "Address");
    form.city = find<textedit>(p + "City");
    form.zip = find<textedit>(p + "Zip");
    form.tel = find<textedit>(p + "Tel");
    form.fax = find<textedit>(p + "Fax");
    form.mail = find<textedit>(p + "Mail");
    form.note = find<textedit>(p + "Note");
    form.country = find<combobox>(p + "ComboboxCountry");
    bool ok = form.name && form.address && form.city && form.zip && form.tel && form.fax && form.mail && form.note
        && form.country;
    // A view has no id field, so form.id stays null there and the later steps skip it.
    if (!view) {
        form.id = find<textedit>(p + "ID");
        ok = ok && form.id;
    }
    if (person) {
        form.secondName = find<textedit>(p + "SecondName");
        form.sex = find<combobox>(p + "SexCombo");
        form.day = find<textedit>(p + "TexteditDay");
        form.month = find<textedit>(p + "TexteditMonth");
        form.year = find<textedit>(p + "TexteditYear");
        ok = ok && form.secondName && form.sex && form.day && form.month && form.year;
        // The icons and the date group's margin are decoration: if one of these widgets is absent,
        // the form still counts as found.
        if (item* male = find<item>(p + "ItemMale"))
            male->setItemIcon(std::string("RES_MALE16"));
        if (item* female = find<item>(p + "ItemFemale"))
            female->setItemIcon(std::string("RES_FEMALE16"));
        if (widget* date = find<widget>(p + "WgDate"))
            date->getMargin() = widget::point4f(0, 0, 0, 0);
    }
    if (kind == PATIENT) {
        form.chart = find<textedit>(p + "ChartNumber");
        ok = ok && form.chart;
    }
    return ok;
}

// Runs once for each form. The country entries are added without emptying the list first, so a
// second run on the same form would add them again.
void gwDB::configureForm(recordForm& form, bool view)
{
    // View and add form share these limits, so a text that fits in the add form can be edited at
    // its full length in the view. Rows whose field is null for this form are skipped below.
    const struct {
        textedit* field;
        unsigned length;
        bool digits;
    } limits[] = {{form.id, 16, false}, {form.name, 64, false}, {form.secondName, 64, false},
        {form.address, 128, false}, {form.city, 64, false}, {form.zip, 16, false}, {form.tel, 32, true},
        {form.fax, 32, true}, {form.mail, 128, false}, {form.note, 1024, false}, {form.day, 2, true},
        {form.month, 2, true}, {form.year, 4, true}, {form.chart, 64, false}};
    for (const auto& l : limits) {
        if (!l.field)
            continue;
        l.field->maxLength = l.length;
        l.field->acceptOnlyNumber = l.digits;
        fitTextBox(l.field);
    }
    fillCountryList(form.country);
    (void)view;
}

// Stops with false at the first descriptor or required widget that is missing, leaving what was
// built so far in place. The order matters: a descriptor is opened before its widgets are looked
// up, and the pointers are checked before later steps use them without a test.
bool gwDB::loadGui()
{
    records.application = application;
    if (GUI::guiController* gui = getController())
        if (RENDERING::renderingContext* rc = gui->getRenderingContext())
            if (CORE::textureStorage* textures = rc->getTextureStorage())
                textures->loadTextureResourceFromResourceFileZip("DATABASE_PACK", "ZIP", "database.arc");

    // The frame.
    if (!loadDescriptor("formDB.aui"))
        return false;
    formPanel = find<GUI::panel>("gDBPanelFormAdd");
    commandGroup = find<GUI::widgetgroup>("gDBWGCommand");
    mainGroup = find<GUI::widgetgroup>("gDBWGMain");
    selectBox = find<GUI::toolbox>("gDBTbSelectData");
    manageBox = find<GUI::toolbox>("gDBTbManagementData");
    selectButton = find<GUI::button>("gDBSelect");
    // The order is relied on further down, where button i is paired with form i, and by the
    // captions and icons set by index: selection, surgery, doctor, patient.
    modeButtons = {selectButton, find<GUI::button>("gDBAddSurgery"), find<GUI::button>("gDBAddDoctor"),
        find<GUI::button>("gDBAddPatient")};
    buttonBar = find<GUI::panel>("gDBPanelButton");
    nextBar = find<GUI::panel>("gDBPanelNext");
    insertItem = find<item>("gDBInsert");
    clearItem = find<item>("gDBClear");
    nextItem = find<item>("gDBNext");
    cancelItem = find<item>("gDBCancel");
    for (GUI::button* b : modeButtons)
        if (!b)
            return false;
    if (!formPanel || !commandGroup || !mainGroup || !selectBox || !manageBox || !buttonBar || !nextBar || !insertItem
        || !clearItem || !nextItem || !cancelItem)
        return false;

    // Width of the command column. The two bars fill the rest less another 5 pixels: in a
    // 1280-pixel panel they get 1280 - 261 = 1019, and the main group gets 1280 - 256 = 1024.
    const float commandWidth = 256.0f;
    for (GUI::panel* bar : {buttonBar, nextBar}) {
        bar->setColorNormal(PANEL_SHADE);
        bar->gradient = 45;
        bar->setHeight(48.0f);
    }
    formPanel->gradient = 45;
    commandGroup->setShadow(GUI::WIDGET_SHADOW(1));
    commandGroup->setColorNormal(PANEL_SHADE);
    commandGroup->gradient = 45;
    commandGroup->setWidth(commandWidth);
    commandGroup->getLayout().setHorizontalAlignment(GUI::layout::H_LEFT, 0, false);
    commandGroup->getLayout().setVerticalAlignment(GUI::layout::V_TOP, 0, false);
    commandGroup->getLayout().setHeightSizeLayout(GUI::layout::HT_FILL, 0, false);
    nextBar->connect(formPanel, true);
    nextBar->getLayout().setWidthSizeLayout(GUI::layout::W_FILL, -(commandWidth + 5), false);
    nextBar->getLayout().setHorizontalAlignment(GUI::layout::H_RIGHT, 0, false);
    nextBar->getLayout().setHeightSizeLayout(GUI::layout::HT_FREE, 0, false);
    nextBar->getLayout().setVerticalAlignment(GUI::layout::V_BOTTOM, 0, false);
    buttonBar->connect(formPanel, true);
    buttonBar->getLayout().setWidthSizeLayout(GUI::layout::W_FILL, -(commandWidth + 5), false);
    buttonBar->getLayout().setHorizontalAlignment(GUI::layout::H_RIGHT, 0, false);
    buttonBar->getLayout().setHeightSizeLayout(GUI::layout::HT_FREE, 0, false);
    buttonBar->getLayout().setVerticalAlignment(GUI::layout::V_BOTTOM, 0, false);
    formPanel->getLayout().setWidthSizeLayout(GUI::layout::W_FILL, 0, false);
    formPanel->getLayout().setHorizontalAlignment(GUI::layout::H_CENTER, 0, false);
    formPanel->getLayout().setHeightSizeLayout(GUI::layout::HT_FILL, 0, false);
    formPanel->getLayout().setVerticalAlignment(GUI::layout::V_CENTER, 0, false);

    // The three views.
    const char* const viewPrefix[] = {"gDBViewS", "gDBViewD", "gDBViewP"};
    const char* const viewBox[] = {"gDBViewSToolbox", "gDBViewDToolbox", "gDBViewPToolbox"};
    // Counts through KIND as plain numbers, which needs its values to stay consecutive from 0 and
    // in step with the local arrays.
    for (int kind = SURGERY; kind <= PATIENT; ++kind) {
        if (!loadDescriptor(DESCRIPTORS[1 + kind]))
            return false;
        recordForm& v = views[kind];
        viewBoxes[kind] = find<GUI::toolbox>(viewBox[kind]);
        if (!viewBoxes[kind] || !lookUpForm(v, viewPrefix[kind], true, kind))
            return false;
        v.container = viewBoxes[kind];
        // Done before the handlers below are bound, so filling the country list cannot reach them
        // as if the user had edited a record.
        configureForm(v, true);
        viewBoxes[kind]->setToolboxMinimized();
        viewBoxes[kind]->gradient = 45;
        // Each kind has its own handler so that the change is stored for the right record; the
        // text fields report a caption change, the lists below an item selection.
        for (textedit* t : v.texts())
            switch (kind) {
            case SURGERY:
                bind<&gwDB::onSurgeryFieldChanged>(t, SYSTEM::INPUT::CAPTION_CHANGE);
                break;
            case DOCTOR:
                bind<&gwDB::onDoctorFieldChanged>(t, SYSTEM::INPUT::CAPTION_CHANGE);
                break;
            default:
                bind<&gwDB::onPatientFieldChanged>(t, SYSTEM::INPUT::CAPTION_CHANGE);
            }
        // The date fields are not part of texts() and are bound here. A surgery has none, so no
        // branch is needed for it.
        for (textedit* t : {v.day, v.month, v.year})
            if (kind == DOCTOR)
                bind<&gwDB::onDoctorFieldChanged>(t, SYSTEM::INPUT::CAPTION_CHANGE);
            else if (kind == PATIENT)
                bind<&gwDB::onPatientFieldChanged>(t, SYSTEM::INPUT::CAPTION_CHANGE);
        // For a surgery the sex list is null, and bind passes over it.
        for (combobox* c : {v.country, v.sex})
            if (kind == SURGERY)
                bind<&gwDB::onSurgeryFieldChanged>(c, SYSTEM::INPUT::ITEM_SELECT);
            else if (kind == DOCTOR)
                bind<&gwDB::onDoctorFieldChanged>(c, SYSTEM::INPUT::ITEM_SELECT);
            else
                bind<&gwDB::onPatientFieldChanged>(c, SYSTEM::INPUT::ITEM_SELECT);
    }

    // The selection form.
    if (!loadDescriptor("FormSelect.aui"))
        return false;
    selectPanel = find<GUI::panel>("gDBselectMainPanel");
    surgeryList = find<combobox>("gDBselectSCombobox");
    doctorList = find<combobox>("gDBselectDCombobox");
    otherDoctorList = find<combobox>("gDBselectDcomboboxAll");
    patientList = find<combobox>("gDBselectPCombobox");
    otherPatientList = find<combobox>("gDBselectPcomboboxAll");
    surgeryDelete = find<item>("gDBselectSDel");
    doctorUnlink = find<item>("gDBselectDDel");
    doctorLink = find<item>("gDBselectDadd");
    doctorDelete = find<item>("gDBselectDDelAll");
    patientUnlink = find<item>("gDBselectPDel");
    patientLink = find<item>("gDBselectPadd");
    patientDelete = find<item>("gDBselectPDelAll");
    if (!selectPanel || !surgeryList || !doctorList || !otherDoctorList || !patientList || !otherPatientList
        || !surgeryDelete || !doctorUnlink || !doctorLink || !doctorDelete || !patientUnlink || !patientLink
        || !patientDelete)
        return false;
    bind<&gwDB::onSurgerySelect>(surgeryList, SYSTEM::INPUT::ITEM_SELECT);
    bind<&gwDB::onDoctorSelect>(doctorList, SYSTEM::INPUT::ITEM_SELECT);
    bind<&gwDB::onUnlinkedDoctorSelect>(otherDoctorList, SYSTEM::INPUT::ITEM_SELECT);
    bind<&gwDB::onPatientSelect>(patientList, SYSTEM::INPUT::ITEM_SELECT);
    bind<&gwDB::onUnlinkedPatientSelect>(otherPatientList, SYSTEM::INPUT::ITEM_SELECT);
    bind<&gwDB::onDeleteSurgery>(surgeryDelete, SYSTEM::INPUT::MOUSE_LEFT_CLICK);
    bind<&gwDB::onUnlinkDoctor>(doctorUnlink, SYSTEM::INPUT::MOUSE_LEFT_CLICK);
    bind<&gwDB::onLinkDoctor>(doctorLink, SYSTEM::INPUT::MOUSE_LEFT_CLICK);
    bind<&gwDB::onDeleteDoctor>(doctorDelete, SYSTEM::INPUT::MOUSE_LEFT_CLICK);
    bind<&gwDB::onUnlinkPatient>(patientUnlink, SYSTEM::INPUT::MOUSE_LEFT_CLICK);
    bind<&gwDB::onLinkPatient>(patientLink, SYSTEM::INPUT::MOUSE_LEFT_CLICK);
    bind<&gwDB::onDeletePatient>(patientDelete, SYSTEM::INPUT::MOUSE_LEFT_CLICK);

    // The add forms; each field's Tab successor is the next of its form.
    const char* const addPrefix[] = {"gDBs", "gDBd", "gDBp"};
    const char* const addContainer[] = {"gDBsPanel", "gDBdPanelWG", "gDBpPanelWG"};
    for (int kind = SURGERY; kind <= PATIENT; ++kind) {
        if (!loadDescriptor(DESCRIPTORS[5 + kind]))
            return false;
        recordForm& a = adds[kind];
        a.container = find<widget>(addContainer[kind]);
        if (!a.container || !lookUpForm(a, addPrefix[kind], false, kind))
            return false;
        // The container is looked up as a plain widget and need not be a group, hence the cast;
        // only a group has spacing to remove.
        if (auto* group = dynamic_cast<GUI::widgetgroup*>(a.container))
            group->widgetSpace = 0;
        // A patient's order is chart number, day, month, year, name, second name, then address to
        // note: 13 fields and 12 links. A surgery has 8 fields and 7 links. The id field is left
        // out because it cannot be edited, and the note gets no successor. lookUpForm has already
        // made sure that none of these pointers is null.
        std::vector<textedit*> order;
        if (kind == PATIENT)
            order.push_back(a.chart);
        if (kind != SURGERY)
            order.insert(order.end(), {a.day, a.month, a.year});
        order.push_back(a.name);
        if (kind != SURGERY)
            order.push_back(a.secondName);
        order.insert(order.end(), {a.address, a.city, a.zip, a.tel, a.fax, a.mail, a.note});
        for (size_t i = 0; i + 1 < order.size(); ++i)
            order[i]->setTabNext(order[i + 1]);
        configureForm(a, false);
        // On an add form a country choice is only remembered; in a view the same event goes to the
        // field handler of its kind.
        bind<&gwDB::onCountrySelect>(a.country, SYSTEM::INPUT::ITEM_SELECT);
        // The main group's layout does not depend on the kind, so it is set once, in the first
        // pass.
        if (kind == SURGERY) {
            mainGroup->setShadow(GUI::WIDGET_SHADOW(3));
            mainGroup->widgetSpace = 10;
            mainGroup->getLayout().setWidthSizeLayout(GUI::layout::W_FILL, -commandWidth, false);
            mainGroup->getLayout().setHorizontalAlignment(GUI::layout::H_RIGHT, 0, false);
            // The 58 pixels kept free at the bottom are the 48 of the bars plus a gap of 10.
            mainGroup->getLayout().setHeightSizeLayout(GUI::layout::HT_FILL, -58, false);
            mainGroup->getLayout().setVerticalAlignment(GUI::layout::V_TOP, 0, false);
        }
    }

    // The case form.
    caseList.application = application;
    caseList.workSheet = workSheet;
    if (!caseList.buildForm(this))
        return false;

    // Fresh ids, shown but not editable.
    std::string id;
    for (int kind = SURGERY; kind <= PATIENT; ++kind) {
        textedit* field = adds[kind].id;
        // Emptied first, so the field stays blank if no new id can be obtained.
        field->setCaption(std::string(), true);
        field->editable = false;
        const bool found = kind == SURGERY ? records.newSurgeryId(id)
            : kind == DOCTOR               ? records.newDoctorId(id)
                                           : records.newPatientId(id);
        if (found)
            field->setCaption(id, true);
    }

    // Appearance.
    selectPanel->setShadow(GUI::WIDGET_SHADOW(3));
    for (int kind = SURGERY; kind <= PATIENT; ++kind) {
        viewBoxes[kind]->setShadow(GUI::WIDGET_SHADOW(3));
        adds[kind].container->setShadow(GUI::WIDGET_SHADOW(3));
        adds[kind].container->gradient = 45;
    }
    selectBox->gradient = 45;
    manageBox->gradient = 45;

    // Each form shows exactly while its mode button is checked.
    widget* forms[] = {selectPanel, adds[SURGERY].container, adds[DOCTOR].container, adds[PATIENT].container};
    // forms and modeButtons run in the same order. Once connected, a form's visibility follows its
    // button, so code that switches forms changes the button and not the form.
    for (int i = 0; i < 4; ++i) {
        forms[i]->visible = false;
        forms[i]->visible.connect(&modeButtons[i]->checked, true);
    }
    // The mode handlers are bound further down, so clearing the buttons here does not run
    // onModeButton.
    for (GUI::button* b : modeButtons)
        b->checked.V() = false;

    // Pictures.
    modeButtons[0]->setIcon("RES_PATIENT_SELECT");
    modeButtons[1]->setIcon("RES_SURGERY_ADD");
    modeButtons[2]->setIcon("RES_DOCTOR_ADD");
    modeButtons[3]->setIcon("RES_PATIENT_ADD");
    const char* const kindPicture[] = {"S", "D", "P"};
    const char* const addPicture[] = {"gDBsPicture", "gDBdPicture", "gDBpPicture"};
    const char* const addIcon[] = {"RES_SURGERY_ADD", "RES_DOCTOR_ADD", "RES_PATIENT_ADD"};
    for (int kind = SURGERY; kind <= PATIENT; ++kind) {
        // For a surgery this gives gDBselectSPicture and gDBViewSPicture, the boxes in the
        // selection form and in the view, which share one icon.
        for (const std::string& p : {std::string("gDBselect") + kindPicture[kind] + "Picture",
                 std::string("gDBView") + kindPicture[kind] + "Picture"})
            showPicture(find<GUI::picturebox>(p), ITEM_ICONS[kind]);
        showPicture(find<GUI::picturebox>(addPicture[kind]), addIcon[kind]);
    }
    surgeryDelete->setItemIcon(std::string("RES_SURGERY_DELETE"));
    doctorUnlink->setItemIcon(std::string("RES_DOCTOR_DELETE"));
    doctorDelete->setItemIcon(std::string("RES_DOCTOR_DELETE"));
    patientUnlink->setItemIcon(std::string("RES_PATIENT_DELETE"));
    patientDelete->setItemIcon(std::string("RES_PATIENT_DELETE"));
    doctorLink->setItemIcon(std::string("RES_DOCTOR_ADD"));
    patientLink->setItemIcon(std::string("RES_PATIENT_ADD"));
    insertItem->setItemIcon(std::string("RES_INSERT_DATA"));
    clearItem->setItemIcon(std::string("RES_CLEAR_DATA"));
    cancelItem->setItemIcon(std::string("RES_DEL"));
    nextItem->setItemIcon(std::string("RES_OK"));

    // Handlers.
    bind<&gwDB::onCancel>(cancelItem, SYSTEM::INPUT::MOUSE_LEFT_CLICK);
    bind<&gwDB::onNext>(nextItem, SYSTEM::INPUT::MOUSE_LEFT_CLICK);
    for (GUI::button* b : modeButtons) {
        // Both directions lead to the same handler, so leaving a mode is reported as well as
        // entering it.
        bind<&gwDB::onModeButton>(b, SYSTEM::INPUT::CHECKED);
        bind<&gwDB::onModeButton>(b, SYSTEM::INPUT::UNCHECKED);
    }
    bind<&gwDB::onInsert>(insertItem, SYSTEM::INPUT::MOUSE_LEFT_CLICK);
    bind<&gwDB::onClear>(clearItem, SYSTEM::INPUT::MOUSE_LEFT_CLICK);

    // An item for every record.
    fillSurgeryItems();
    fillDoctorItems();
    fillPatientItems();

    selectButton->checked.V() = true;
    selectButton->refresh();
    // Comes after the widgets are built because it applies the present state at once, which can
    // call activate or reach into the case form.
    bindCurrentState();
    // Needs the views, the add forms and the case form, since it captions and resizes them without
    // testing the pointers.
    applyLanguage();
    mode = RECORD_MODE;
    return true;
}

// formPanel stands for the whole GUI: while it is null nothing has been built and the call does
// nothing. Past this test most widgets are used unchecked.
void gwDB::applyLanguage()
{
    if (!formPanel)
        return;
    // Ignores ids that do not exist. The loop over the six prefixes depends on that, as it asks
    // for labels such as the sex or the chart number on forms that have none.
    const auto set = [this](const std::string& id, const std::string& caption) {
        if (widget* w = find<widget>(id))
            w->setCaption(caption, true);
    };
    nextItem->setCaptionAutosize(text(1), true);
    cancelItem->setCaptionAutosize(text(2), true);
    set("gDBselectSLabel", text(199));
    set("gDBsLabelID", text(199) + " ID");
    set("gDBselectDLabel", text(200));
    set("gDBdLabelID", text(200) + " ID");
    set("gDBselectPLabel", text(201));
    set("gDBpLabelID", text(201) + " ID");
    modeButtons[1]->setCaption(text(209), true);
    set("gDBsLabelSurgery", text(209));
    modeButtons[2]->setCaption(text(210), true);
    set("gDBdLabelDoctor", text(210));
    modeButtons[3]->setCaption(text(211), true);
    set("gDBpLabelPatient", text(211));
    selectButton->setCaption(text(212), true);
    const char* const prefixes[] = {"gDBViewS", "gDBViewD", "gDBViewP", "gDBs", "gDBd", "gDBp"};
    for (int i = 0; i < 6; ++i) {
        const std::string p = prefixes[i];
        // Matches the naming in lookUpForm: prefixes 1 and 2, the doctor and patient views, have
        // LabelFirstName, the other four LabelName.
        const bool personView = i == 1 || i == 2;
        set(p + "LabelAddress", text(213));
        set(p + "LabelCity", text(214));
        set(p + "LabelCountry", text(215));
        set(p + (personView ? "LabelFirstName" : "LabelName"), text(216));
        set(p + "LabelSecondName", text(217));
        set(p + "LabelZip", text(218));
        set(p + "LabelSex", text(229));
        set(p + "ItemMale", text(230));
        set(p + "ItemFemale", text(231));
        for (const auto& [name, index] :
            {std::pair<const char*, int>{"LabelDay", 232}, {"LabelMonth", 233}, {"LabelYear", 234}})
            if (widget* w = find<widget>(p + name))
                w->setCaptionAutosize(text(index), true);
        // The day, month and year labels change width with the language.
        if (auto* date = find<GUI::widgetgroup>(p + "WgDate"))
            date->autosize();
        set(p + "LabelDateBirth", text(235));
        set(p + "LabelChartNumber", text(236));
    }
    selectBox->setCaption(text(219), true);
    manageBox->setCaption(text(220), true);
    doctorLink->setCaption(text(220), true);
    patientLink->setCaption(text(220), true);
    set("gDBselectDLabelAll", text(221));
    set("gDBselectPLabelAll", text(222));
    insertItem->setCaptionAutosize(text(223), true);
    clearItem->setCaptionAutosize(text(224), true);
    for (item* i : {surgeryDelete, doctorUnlink, doctorDelete, patientUnlink, patientDelete})
        i->setCaption(text(225), true);
    // A first field that is empty means no record is shown in that view, and its title is the
    // plain word for the kind. With a record shown, the title is left as it is.
    for (int kind = SURGERY; kind <= PATIENT; ++kind)
        if (shown[kind][0].empty())
            viewBoxes[kind]->setCaption(text(KIND_TEXT[kind]), true);
    caseList.applyLanguage();
    // The forms and toolboxes fit their content again, words and all.
    for (int kind : {DOCTOR, PATIENT})
        if (auto* group = dynamic_cast<GUI::widgetgroup*>(adds[kind].container))
            group->autosize();
    // Has to follow the captions set above, because the new size is taken from the content.
    for (GUI::toolbox* box : {viewBoxes[SURGERY], viewBoxes[DOCTOR], viewBoxes[PATIENT], selectBox, manageBox})
        box->autosize();
    // A list shows its chosen entry as it was captioned when chosen: shown
    // again, the sex lists read in the new language.
    for (const recordForm* form : {&views[DOCTOR], &views[PATIENT], &adds[DOCTOR], &adds[PATIENT]})
        if (form->sex)
            form->sex->refresh();
    commandGroup->refresh();
}

bool gwDB::update()
{
    if (activatePending) {
        // Lowered before the click is simulated, so an activation requested by a handler during it
        // is kept for the next update and not wiped out.
        activatePending = false;
        if (GUI::guiController* gui = getController())
            gui->simulateInputEvent(SYSTEM::INPUT::MOUSE_LEFT_CLICK,
                SYSTEM::sharedPointer<SYSTEM::INPUT::inputEvent>(
                    new SYSTEM::INPUT::inputEvent(SYSTEM::INPUT::MOUSE_LEFT_CLICK, nextBar, nullptr)));
        if (selectButton) {
            // Checking the button brings up the selection form through the connected visibility,
            // so each activation starts there whatever form was open before.
            selectButton->checked = true;
            selectButton->refresh();
        }
    }
    return winInterface::update();
}

void gwDB::render() { winInterface::render(); }

// Makes the window visible at once but leaves the click and the switch to the selection form to
// the next update. It can run before loadGui, when commandGroup is still null.
void gwDB::activate()
{
    activatePending = true;
    if (commandGroup)
        commandGroup->setColorNormal(PANEL_SHADE);
    visible = true;
}

void gwDB::reset()
{
    gWinInterface::reset();
    caseList.clear();
    // Takes the entries out of the five record lists; the maps that hold the items by id are not
    // touched here. The null test allows a reset before the GUI is built.
    for (combobox* list : {surgeryList, doctorList, otherDoctorList, patientList, otherPatientList})
        if (list)
            list->disconnectAllChild();
}

void gwDB::bindCurrentState()
{
    // A second call does nothing, so the handler is registered once. Without a state manager
    // stateBound stays false and a later call can still bind.
    if (stateBound || !application || !application->stateManager)
        return;
    // Kept as a member because the destructor needs the same delegate to remove it.
    stateHandler
        = SYSTEM::sharedPointer<SYSTEM::delegate>(SYSTEM::delegate::fromMethod<&gwDB::onCurrentStateChanged>(this));
    application->stateManager->currentState.registerEventOnChangeValue(stateHandler);
    stateBound = true;
    // Applies the state that is already set, so a window built while the state is 1097 shows
    // without waiting for a change.
    onCurrentStateChanged();
}

void gwDB::onCurrentStateChanged()
{
    if (!application || !application->stateManager)
        return;
    const bool here = application->stateManager->currentState.cV() == DATABASE_STATE;
    if (here) {
        activate();
    } else {
        visible = false;
        // On leaving the database state the case toolbox is unchecked too, if it has been built.
        if (caseList.caseToolbox)
            caseList.caseToolbox->checked = false;
    }
}

// --- countries --------------------------------------------------------------------

void gwDB::fillCountryList(combobox* list)
{
    if (!list)
        return;
    const auto& names = countryNames();
    // The entries go in by rising index, so the position in the list equals the index into
    // countryNames and can be used as the country's number, with 0 for the entry "-".
    for (int i = 0; i < COUNTRY_COUNT; ++i) {
        const char* flag = countryFlag(i);
        // countryFlag must return a string, never null, as its first character is read here; an
        // empty string selects the entry without a picture.
        if (*flag)
            list->addItem(std::string(flag), names[i], 16, true);
        else
            list->addItem(std::string(names[i]));
    }
}

void gwDB::onCountrySelect(const inputEvent* event)
{
    // One handler serves the three add forms. The list may appear in the event as its widget or as
    // its source, so both are compared; the first form that matches supplies the index. A null
    // event or a foreign widget leaves lastCountryIndex unchanged.
    for (const recordForm& a : adds)
        if (event && a.country && (event->widget == a.country || event->sourceWidget == a.country)) {
            lastCountryIndex = a.country->getItemSelect();
            return;
        }
}
