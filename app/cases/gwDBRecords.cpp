// The database window's record handlers: the mode buttons and the add
// forms, the chain of record lists with the views that edit a record in
// place, linking, unlinking and deleting, and Next and Cancel.
#include "app/cases/gwDB.h"

#include "app/frame/isoDate.h"
#include "app/frame/applicationInterface.h"
#include "app/frame/applicationStateManager.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/combobox.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/textedit.h"
#include "engine/gui/widgets/toolbox.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/system/console.h"
#include "engine/system/timer.h"
#include "platform/win/messageBox.h"

using namespace VYR;
using GUI::widget;
namespace MB = plat::win;

namespace {

// The date of three fields read as numbers (a caption that is not one reads
// as 0); false, out empty, when it is not a valid date.
bool dateOfFields(const GUI::textedit* day, const GUI::textedit* month, const GUI::textedit* year, std::string& out)
{
    // The cast turns a negative entry into a very large number, so -1 as the day becomes
    // 4294967295 and cannot pass as a day of the month.
    const auto number = [](const GUI::textedit* t) { return static_cast<unsigned>(t->getCaption2Int(0)); };
    return formatIsoDate(number(day), number(month), number(year), out);
}

// Both tables are indexed by record kind, so their order has to follow SURGERY, DOCTOR, PATIENT.
const char* const ITEM_ICONS[] = {"RES_SURGERY", "RES_DOCTOR", "RES_PATIENT"};
// Text numbers of the view titles. The bare title means that no record is shown; showRecord
// appends " - " and the caption of the record.
const int KIND_TEXT[] = {199, 200, 201};

// Leaves a list without a chosen entry and no event fired.
void clearSelection(GUI::combobox* list)
{
    // A null list is accepted, and a list that already has no selection is left untouched.
    if (list && list->getItemSelect() >= 0)
        list->setItemSelect(-1, false);
}

void setText(widget* w, const std::string& text)
{
    // The null check lets showRecord run through the same fields for each kind, skipping those a
    // form does not have.
    if (w)
        w->setCaption(text, true);
}

} // namespace

// On false, id and caption keep their former values. The select handlers depend on this: with
// nothing chosen they pass their still empty id on to the queries.
bool gwDB::chosen(combobox* list, std::string& id, std::string& caption)
{
    const int index = list ? list->getItemSelect() : -1;
    const widget* w = index >= 0 ? list->getWidget(index) : nullptr;
    if (!w)
        return false;
    // The user string is the record id that addRowItem stored in the item, so the id need not be
    // parsed out of the caption.
    id = w->getUserString();
    caption = w->getCaption();
    return true;
}

std::map<std::string, gwDB::item*>& gwDB::itemsOf(int kind)
{
    // Any kind other than SURGERY and DOCTOR ends up at the patients. The result is a reference,
    // so callers change the map itself.
    return kind == SURGERY ? surgeryItems : kind == DOCTOR ? doctorItems : patientItems;
}

// --- record items -------------------------------------------------------------------

void gwDB::addRowItem(int kind)
{
    // Input comes through records.row, the buffer that the queries and onInsert share. Columns 0,
    // 1 and 10 have to be filled before the call. A doctor with id "12", name "Ann" and second
    // name "Lee" gets the caption "12 Ann Lee".
    const dB::record& row = records.row;
    std::string caption = row[0] + " " + row[1];
    if (kind != SURGERY)
        caption += " " + row[10];
    auto& items = itemsOf(kind);
    // There is one item per id. A row that is already known only gets its caption renewed, so
    // running a query again makes no duplicates.
    auto found = items.find(row[0]);
    item* it = found != items.end() ? found->second : nullptr;
    if (!it) {
        GUI::guiController* gui = getController();
        // The item starts without a window. reloadSelectionLists or one of the row handlers puts
        // it into a list later, while the map keeps the pointer through each emptying of the
        // lists.
        it = gui ? gui->addItem(static_cast<GUI::window*>(nullptr)) : nullptr;
        if (!it)
            return;
        it->setUserString(row[0]);
        it->setItemIcon(std::string(ITEM_ICONS[kind]));
        it->setItemSizeIcon(16);
        it->visible = false;
        items[row[0]] = it;
    }
    it->setCaptionAutosize(caption, true);
}

void gwDB::addSurgeryRowItem() { addRowItem(SURGERY); }
void gwDB::addDoctorRowItem() { addRowItem(DOCTOR); }
void gwDB::addPatientRowItem() { addRowItem(PATIENT); }

// Finds the item of an id, or makes it from the current row. For an unknown id, records.row must
// therefore hold the row of that same id. The result is null when no item could be made, and the
// row handlers then skip the row.
gwDB::item* gwDB::itemFor(int kind, const std::string& id)
{
    auto& items = itemsOf(kind);
    auto found = items.find(id);
    if (found != items.end())
        return found->second;
    addRowItem(kind);
    found = items.find(id);
    return found != items.end() ? found->second : nullptr;
}

void gwDB::fillSurgeryItems()
{
    // Rows arrive one at a time through addSurgeryRowItem and end up in surgeryItems; the visible
    // list is filled from there by reloadSelectionLists.
    records.selectAllSurgeries(dB::rowDelegate(SYSTEM::delegate::fromMethod<&gwDB::addSurgeryRowItem>(this)));
}

void gwDB::fillDoctorItems()
{
    // Fills only the map. Which of the two doctor lists an item goes to is decided per surgery in
    // onSurgerySelect.
    records.selectAllDoctors(dB::rowDelegate(SYSTEM::delegate::fromMethod<&gwDB::addDoctorRowItem>(this)));
}

void gwDB::fillPatientItems()
{
    // Fills only the map; onDoctorSelect later divides the patients between the linked and the
    // unlinked list.
    records.selectAllPatients(dB::rowDelegate(SYSTEM::delegate::fromMethod<&gwDB::addPatientRowItem>(this)));
}

// Row callback of the query in onSurgerySelect that passes false. Both doctor lists draw on the
// same items, which is why they are emptied before either is filled again.
void gwDB::onLinkedDoctorRow()
{
    if (item* it = itemFor(DOCTOR, records.row[0]))
        doctorList->addItem(it, false);
}

// Counterpart for the query that passes true: the row goes to the list from which a doctor can be
// linked or deleted.
void gwDB::onUnlinkedDoctorRow()
{
    if (item* it = itemFor(DOCTOR, records.row[0]))
        otherDoctorList->addItem(it, false);
}

// Row callback for the patients of the chosen doctor, run from onDoctorSelect.
void gwDB::onLinkedPatientRow()
{
    if (item* it = itemFor(PATIENT, records.row[0]))
        patientList->addItem(it, false);
}

// Takes the patients that the query with true reports, the candidates for linking or deleting.
void gwDB::onUnlinkedPatientRow()
{
    if (item* it = itemFor(PATIENT, records.row[0]))
        otherPatientList->addItem(it, false);
}

// --- the mode buttons and the add forms -------------------------------------------

void gwDB::onModeButton(const inputEvent* event)
{
    // The event is either a real click or the one link() builds to have the select page set up
    // again. Without a button as its widget nothing happens.
    auto* pressed = event ? dynamic_cast<GUI::button*>(event->widget) : nullptr;
    if (!pressed)
        return;
    bool anyChecked = false;
    for (GUI::button* b : modeButtons)
        anyChecked = anyChecked || b->checked.cV();
    if (event->type == SYSTEM::INPUT::UNCHECKED) {
        // Two cases end here. If another button has been checked, that button's own event does the
        // switch. If none is left checked, the user has clicked the active button and it must be
        // checked again.
        if (!anyChecked) {
            // One mode button is always checked: checking it again runs the
            // switch for it.
            pressed->checked = true;
            pressed->refresh();
        }
        return;
    }

    widget* forms[] = {viewBoxes[SURGERY], viewBoxes[DOCTOR], viewBoxes[PATIENT], selectPanel, adds[SURGERY].container,
        adds[DOCTOR].container, adds[PATIENT].container, caseList.caseToolbox};
    // All forms are taken out of their parents first, so that the branch below can add just the
    // ones of the new mode in the order it needs.
    for (widget* w : forms)
        if (w && w->getParent())
            w->disconnect();
    for (widget* w : std::initializer_list<widget*>{
             buttonBar, nextBar, viewBoxes[SURGERY], viewBoxes[DOCTOR], viewBoxes[PATIENT], caseList.caseToolbox})
        if (w)
            w->visible = false;

    SYSTEM::timer clock;
    // Emptying the lists only detaches the items. They stay in the maps and are put back by
    // reloadSelectionLists.
    for (combobox* list : {surgeryList, doctorList, otherDoctorList, patientList, otherPatientList})
        list->disconnectAllChild();
    SYSTEM::consoleLine("clear: " + std::to_string(clock.elapsed()));

    // Clearing all buttons before setting the pressed one leaves exactly one checked, whichever
    // was active before.
    for (GUI::button* b : modeButtons)
        b->checked.V() = false;
    pressed->checked.V() = true;
    for (GUI::button* b : modeButtons)
        b->refresh();
    // The forms' visible fields read their buttons' checked fields.
    for (widget* w : std::initializer_list<widget*>{
             selectPanel, adds[SURGERY].container, adds[DOCTOR].container, adds[PATIENT].container})
        w->refresh();

    if (pressed == selectButton) {
        // While the guard is set, onFieldChanged returns at once. Without it the blanks written
        // below could be taken for user edits and stored.
        fillGuard = true;
        for (int kind = SURGERY; kind <= PATIENT; ++kind) {
            viewBoxes[kind]->setCaption(text(KIND_TEXT[kind]), true);
            recordForm& v = views[kind];
            // The chart, sex and date fields are left out here. They are cleared through clearView
            // when reloadSelectionLists runs the surgery and doctor handlers with nothing chosen.
            for (textedit* t : v.texts())
                if (t != v.chart) {
                    t->setCaption(std::string(), true);
                    t->enabled = false;
                }
            clearSelection(v.country);
            v.country->enabled = false;
            shown[kind] = dB::record{};
        }
        caseList.clear();
        // With -1 for all three, the surgery list is filled and each chain handler runs without a
        // selection, which leaves the views and the case list empty.
        reloadSelectionLists(-1, -1, -1);
        fillGuard = true;
        for (widget* w :
            std::initializer_list<widget*>{selectPanel, viewBoxes[SURGERY], viewBoxes[DOCTOR], viewBoxes[PATIENT]})
            mainGroup->addWidget(w);
        // The case list belongs to CASE_MODE only; in RECORD_MODE it stays detached and hidden
        // from the steps above.
        if (mode == CASE_MODE && caseList.caseToolbox) {
            mainGroup->addWidget(caseList.caseToolbox);
            caseList.caseToolbox->visible = true;
        }
        for (widget* w : std::initializer_list<widget*>{
                 selectPanel, viewBoxes[SURGERY], viewBoxes[DOCTOR], viewBoxes[PATIENT], nextBar})
            w->visible = true;
        updateSelectionItems();
        // From here on, a change in a view counts as an edit and is stored.
        fillGuard = false;
    } else {
        // All three add forms are attached, whichever button was pressed. Their visibility follows
        // the checked fields, so the buttons had to be set before.
        for (int kind = SURGERY; kind <= PATIENT; ++kind)
            mainGroup->addWidget(adds[kind].container);
        for (int kind = SURGERY; kind <= PATIENT; ++kind)
            adds[kind].country->setItemSelect(lastCountryIndex, true);
        buttonBar->visible = true;
        std::string id;
        // An id is proposed for each of the three kinds. If none can be had, the field keeps its
        // present caption.
        if (records.newSurgeryId(id))
            adds[SURGERY].id->setCaption(id, true);
        if (records.newDoctorId(id))
            adds[DOCTOR].id->setCaption(id, true);
        if (records.newPatientId(id))
            adds[PATIENT].id->setCaption(id, true);
    }
    mainGroup->refresh();
    if (GUI::guiController* gui = getController())
        gui->refresh();
}

// Empties the text fields and, except for a surgery, resets sex and birth date. The country is
// kept, so that the next record starts with the same one.
void gwDB::resetAddForm(int kind)
{
    recordForm& a = adds[kind];
    for (textedit* t : a.texts())
        t->setCaption(std::string(), true);
    if (kind != SURGERY) {
        a.sex->setItemSelect(0, true);
        for (textedit* t : {a.day, a.month, a.year})
            t->setCaption(std::string(), true);
    }
}

void gwDB::onInsert(const inputEvent*)
{
    // The add buttons stand in modeButtons from index 1 in kind order. If none of them is checked,
    // kind stays -1 and nothing is inserted.
    int kind = -1;
    for (int k = SURGERY; k <= PATIENT && kind < 0; ++k)
        if (modeButtons[1 + k]->checked.cV())
            kind = k;
    if (kind < 0)
        return;
    const recordForm& a = adds[kind];
    const size_t columns = kind == SURGERY ? dB::SURGERY_COLUMNS
        : kind == DOCTOR                   ? dB::DOCTOR_COLUMNS
                                           : dB::PATIENT_COLUMNS;
    // The index is the column number, the same one showRecord and onFieldChanged use. A surgery
    // fills 0 to 9, a doctor goes on to 12 and a patient to 13, so the column constants must be at
    // least 10, 13 and 14.
    std::vector<std::string> values(columns);
    values[0] = a.id->getCaption();
    values[1] = a.name->getCaption();
    values[2] = a.address->getCaption();
    values[3] = a.city->getCaption();
    values[4] = a.zip->getCaption();
    values[5] = a.country->getItemSelect() >= 0 ? a.country->getItemCaptionSelect() : std::string();
    values[6] = a.tel->getCaption();
    values[7] = a.fax->getCaption();
    values[8] = a.mail->getCaption();
    values[9] = a.note->getCaption();
    if (kind != SURGERY) {
        values[10] = a.secondName->getCaption();
        // Only entry 0 gives M; any other selection gives F.
        values[11].assign(1, a.sex->getItemSelect() == 0 ? 'M' : 'F');
        // Three empty fields are accepted and leave the date empty. A partly filled date is
        // refused: with day 5, no month and year 1980 the month reads as 0, which is no valid
        // date, so the message appears and nothing is inserted.
        if (!(a.day->getCaption().empty() && a.month->getCaption().empty() && a.year->getCaption().empty())
            && !dateOfFields(a.day, a.month, a.year, values[12])) {
            messageBox(text(237), MB::MB_ICONERROR);
            return;
        }
    }
    if (kind == PATIENT)
        values[13] = a.chart->getCaption();

    const bool stored = kind == SURGERY ? records.insertSurgery(values)
        : kind == DOCTOR                ? records.insertDoctor(values)
                                        : records.insertPatient(values);
    // The form is not reset on failure, so the entries remain for another try.
    if (!stored) {
        messageBox(text(197), MB::MB_ICONERROR);
        return;
    }
    // addRowItem reads its data from records.row, so the new record is placed there by hand. Only
    // the columns that make up the id and caption are needed.
    records.row = dB::record{};
    records.row[0] = values[0];
    records.row[1] = values[1];
    if (kind != SURGERY)
        records.row[10] = values[10];
    addRowItem(kind);

    resetAddForm(kind);
    // Cleared before the next id is requested. If the request fails, the id just used does not
    // remain in the form.
    a.id->setCaption(std::string(), true);
    std::string id;
    const bool found = kind == SURGERY ? records.newSurgeryId(id)
        : kind == DOCTOR               ? records.newDoctorId(id)
                                       : records.newPatientId(id);
    if (found)
        a.id->setCaption(id, true);
    // The three selections are read before the call, because the reload empties the lists.
    reloadSelectionLists(surgeryList->getItemSelect(), doctorList->getItemSelect(), patientList->getItemSelect());
}

void gwDB::onClear(const inputEvent*)
{
    // Only the form of the checked add button is reset; in select mode no button matches and
    // nothing happens.
    for (int kind = SURGERY; kind <= PATIENT; ++kind)
        if (modeButtons[1 + kind]->checked.cV()) {
            resetAddForm(kind);
            return;
        }
}

// --- the chain of lists -------------------------------------------------------------

void gwDB::updateSelectionItems()
{
    const int s = surgeryList->getItemSelect();
    const int d = doctorList->getItemSelect();
    const int dAll = otherDoctorList->getItemSelect();
    const int p = patientList->getItemSelect();
    const int pAll = otherPatientList->getItemSelect();
    surgeryDelete->enabled = s >= 0;
    doctorLink->enabled = s >= 0 && dAll >= 0;
    // A chosen doctor is enough here, since doctorList is filled only while a surgery is chosen.
    // The same holds for patientUnlink, as patientList needs a chosen doctor.
    doctorUnlink->enabled = d >= 0;
    // Deleting works on the list of unlinked doctors, so a doctor linked to the chosen surgery has
    // to be unlinked first. Patients follow the same rule.
    doctorDelete->enabled = dAll >= 0;
    patientLink->enabled = s >= 0 && d >= 0 && pAll >= 0;
    patientUnlink->enabled = p >= 0;
    patientDelete->enabled = pAll >= 0;
}

void gwDB::reloadSelectionLists(int surgery, int doctor, int patient)
{
    for (combobox* list : {surgeryList, doctorList, otherDoctorList, patientList, otherPatientList})
        list->disconnectAllChild();
    // The map is sorted by id as text, which fixes the list order: "10" comes before "2".
    for (auto& [id, it] : surgeryItems)
        surgeryList->addItem(it, false);
    clearSelection(surgeryList);

    const struct {
        combobox* list;
        int index;
        void (gwDB::*select)(const inputEvent*);
    } chain[] = {{surgeryList, surgery, &gwDB::onSurgerySelect}, {doctorList, doctor, &gwDB::onDoctorSelect},
        {patientList, patient, &gwDB::onPatientSelect}};
    // The order matters, since each selection fills the list that the next step checks its index
    // against. With surgery 2 and -1 for the others, the event runs onSurgerySelect, then
    // onDoctorSelect and onPatientSelect are called directly with nothing chosen, which clears
    // what lies below.
    for (const auto& step : chain) {
        if (step.index >= 0 && step.index < step.list->getWidgetsCount())
            step.list->setItemSelect(step.index, true);
        else if (step.list->getItemSelect() < 0)
            (this->*step.select)(nullptr);
    }
    updateSelectionItems();
}

void gwDB::clearView(int kind, bool withPersonal)
{
    // The caller has to set fillGuard first, as onSurgerySelect and onDoctorSelect do, so that the
    // blanks are not stored. Without withPersonal the chart, sex and date fields keep both content
    // and enabled state. A form without a sex field skips that part.
    recordForm& v = views[kind];
    viewBoxes[kind]->setCaption(text(KIND_TEXT[kind]), true);
    for (textedit* t : v.texts())
        if (t != v.chart || withPersonal)
            t->setCaption(std::string(), true);
    clearSelection(v.country);
    if (withPersonal && v.sex) {
        v.sex->setItemSelect(0, true);
        for (textedit* t : {v.day, v.month, v.year})
            t->setCaption(std::string(), true);
    }
    for (textedit* t : v.texts())
        if (t != v.chart || withPersonal)
            t->enabled = false;
    v.country->enabled = false;
    if (withPersonal && v.sex) {
        v.sex->enabled = false;
        for (textedit* t : {v.day, v.month, v.year})
            t->enabled = false;
    }
    // onFieldChanged falls back on the country held here, so the old record must not linger after
    // the view is cleared.
    shown[kind] = dB::record{};
}

void gwDB::showRecord(int kind, const std::string& caption)
{
    // A copy is taken because records.row is overwritten by the next query.
    const dB::record row = records.row;
    shown[kind] = row;
    recordForm& v = views[kind];
    // The former value is restored at the end instead of false, so a caller that is itself filling
    // fields keeps its guard.
    const bool guard = fillGuard;
    fillGuard = true;
    viewBoxes[kind]->setCaption(text(KIND_TEXT[kind]) + " - " + caption, true);
    setText(v.name, row[1]);
    setText(v.secondName, row[10]);
    setText(v.address, row[2]);
    // The country is looked up by name. If the list has no such name, no entry is selected and the
    // stored text survives in shown[kind].
    const int country = v.country->getWidgetIndex(row[5]);
    if (country >= 0)
        v.country->setItemSelect(country, true);
    else
        clearSelection(v.country);
    setText(v.city, row[3]);
    setText(v.zip, row[4]);
    setText(v.mail, row[8]);
    setText(v.tel, row[6]);
    setText(v.fax, row[7]);
    setText(v.note, row[9]);
    setText(v.chart, row[13]);
    if (v.sex) {
        // F or f selects entry 1; anything else, an empty column included, selects entry 0.
        v.sex->setItemSelect(row[11] == "F" || row[11] == "f" ? 1 : 0, true);
        int day = 0, month = 0, year = 0;
        // A date of 1980-05-07 shows as 7, 5 and 1980. A column that cannot be read as a date
        // empties all three fields.
        if (parseIsoDate(row[12], year, month, day)) {
            v.day->setCaption(day, true);
            v.month->setCaption(month, true);
            v.year->setCaption(year, true);
        } else {
            for (textedit* t : {v.day, v.month, v.year})
                t->setCaption(std::string(), true);
        }
        v.sex->enabled = true;
        for (textedit* t : {v.day, v.month, v.year})
            t->enabled = true;
    }
    for (textedit* t : v.texts())
        t->enabled = true;
    v.country->enabled = true;
    fillGuard = guard;
}

void gwDB::onSurgerySelect(const inputEvent*)
{
    // Everything below the surgery depends on it, so both doctor lists and both patient lists are
    // emptied before the queries refill the doctors.
    for (combobox* list : {doctorList, patientList, otherDoctorList, otherPatientList})
        list->disconnectAllChild();
    const bool guard = fillGuard;
    fillGuard = true;
    clearView(DOCTOR, true);
    clearView(PATIENT, false);
    caseList.clear();
    fillGuard = guard;

    std::string id, caption;
    const bool picked = chosen(surgeryList, id, caption);
    if (picked)
        records.selectDoctorsOfSurgery(
            id, false, dB::rowDelegate(SYSTEM::delegate::fromMethod<&gwDB::onLinkedDoctorRow>(this)));
    // This query runs even without a chosen surgery, then with an empty id.
    records.selectDoctorsOfSurgery(
        id, true, dB::rowDelegate(SYSTEM::delegate::fromMethod<&gwDB::onUnlinkedDoctorRow>(this)));
    clearSelection(doctorList);
    clearSelection(otherDoctorList);
    if (picked) {
        // The record is fetched after the list queries, because their rows pass through the same
        // records.row that showRecord reads next.
        records.selectSurgery(id);
        showRecord(SURGERY, caption);
    }
    updateSelectionItems();
}

// Repeats the pattern of onSurgerySelect one level down: patients and cases are cleared, both
// patient lists are refilled, and the doctor is shown last.
void gwDB::onDoctorSelect(const inputEvent*)
{
    patientList->disconnectAllChild();
    otherPatientList->disconnectAllChild();
    const bool guard = fillGuard;
    fillGuard = true;
    clearView(PATIENT, true);
    caseList.clear();
    fillGuard = guard;

    std::string id, caption;
    const bool picked = chosen(doctorList, id, caption);
    if (picked)
        records.selectPatientsOfDoctor(
            id, false, dB::rowDelegate(SYSTEM::delegate::fromMethod<&gwDB::onLinkedPatientRow>(this)));
    // With no doctor chosen the id is empty, and the query still runs to fill the list of unlinked
    // patients.
    records.selectPatientsOfDoctor(
        id, true, dB::rowDelegate(SYSTEM::delegate::fromMethod<&gwDB::onUnlinkedPatientRow>(this)));
    clearSelection(patientList);
    clearSelection(otherPatientList);
    if (picked) {
        records.selectDoctor(id);
        showRecord(DOCTOR, caption);
    }
    updateSelectionItems();
}

// End of the chain. There is no list below to refill, only the cases; with no patient chosen,
// showCases gets an empty id.
void gwDB::onPatientSelect(const inputEvent*)
{
    std::string id, caption;
    if (chosen(patientList, id, caption)) {
        records.selectPatient(id);
        showRecord(PATIENT, caption);
    }
    caseList.showCases(id);
    updateSelectionItems();
}

// A choice in the unlinked lists shows no record; it only decides which link and delete buttons
// are enabled.
void gwDB::onUnlinkedDoctorSelect(const inputEvent*) { updateSelectionItems(); }
void gwDB::onUnlinkedPatientSelect(const inputEvent*) { updateSelectionItems(); }

// --- editing in the views -----------------------------------------------------------

void gwDB::onSurgeryFieldChanged(const inputEvent*) { onFieldChanged(SURGERY); }
void gwDB::onDoctorFieldChanged(const inputEvent*) { onFieldChanged(DOCTOR); }
void gwDB::onPatientFieldChanged(const inputEvent*) { onFieldChanged(PATIENT); }

// Stores the whole record on each change of a field, then brings the list entry and title into
// line. There is no separate save step.
void gwDB::onFieldChanged(int kind)
{
    // Skips changes that the program itself makes while filling or clearing a view.
    if (fillGuard)
        return;
    const recordForm& v = views[kind];
    combobox* list = kind == SURGERY ? surgeryList : kind == DOCTOR ? doctorList : patientList;
    dB::record r{};
    r[1] = v.name->getCaption();
    r[2] = v.address->getCaption();
    r[3] = v.city->getCaption();
    r[4] = v.zip->getCaption();
    // A stored country that is not in the list stays as stored while the
    // list shows no entry.
    r[5] = v.country->getItemSelect() >= 0 ? v.country->getItemCaptionSelect() : shown[kind][5];
    r[6] = v.tel->getCaption();
    r[7] = v.fax->getCaption();
    r[8] = v.mail->getCaption();
    r[9] = v.note->getCaption();
    if (kind != SURGERY) {
        r[10] = v.secondName->getCaption();
        r[11].assign(1, v.sex->getItemSelect() == 0 ? 'M' : 'F');
        if (!(v.day->getCaption().empty() && v.month->getCaption().empty() && v.year->getCaption().empty())
            && !dateOfFields(v.day, v.month, v.year, r[12])) {
            messageBox(text(237), MB::MB_ICONERROR);
            std::string id, caption;
            if (chosen(list, id, caption)) {
                // The refused date is replaced by the stored one: the record is read again and
                // only its three date fields are rewritten.
                kind == DOCTOR ? records.selectDoctor(id) : records.selectPatient(id);
                int day = 0, month = 0, year = 0;
                const bool parsed = parseIsoDate(records.row[12], year, month, day);
                fillGuard = true;
                v.day->setCaption(parsed ? std::to_string(day) : std::string(), false);
                v.month->setCaption(parsed ? std::to_string(month) : std::string(), false);
                v.year->setCaption(parsed ? std::to_string(year) : std::string(), false);
                // Plain false is right here, because the function only gets this far when the
                // guard was not set.
                fillGuard = false;
            }
            return;
        }
    }
    if (kind == PATIENT)
        r[13] = v.chart->getCaption();

    std::string id, caption;
    if (!chosen(list, id, caption))
        return;
    r[0] = id;
    // The update calls receive just the id, so the new values have to be in records.row
    // beforehand.
    records.row = r;
    const bool stored = kind == SURGERY ? records.updateSurgery(id)
        : kind == DOCTOR                ? records.updateDoctor(id)
                                        : records.updatePatient(id);
    if (!stored) {
        // Nothing changed: show what the file holds again.
        messageBox(text(197), MB::MB_ICONERROR);
        kind == SURGERY      ? records.selectSurgery(id)
            : kind == DOCTOR ? records.selectDoctor(id)
                             : records.selectPatient(id);
        showRecord(kind, caption);
        return;
    }
    // Keeps the stored state current, as the next edit may take its country from here.
    shown[kind] = r;
    std::string newCaption = id + " " + r[1];
    if (kind != SURGERY)
        newCaption += " " + r[10];
    const int index = list->getItemSelect();
    if (widget* entry = list->getWidget(index))
        entry->setCaptionAutosize(newCaption, true);
    // Selected again without an event. With one, the chain handler would run and rebuild the lists
    // below after each edit.
    list->setItemSelect(index, false);
    viewBoxes[kind]->setCaption(text(KIND_TEXT[kind]) + " - " + newCaption, true);
}

// --- linking, unlinking, deleting ---------------------------------------------------

void gwDB::link(bool doctor)
{
    // With doctor true, the doctor chosen in the unlinked list is linked to the surgery; otherwise
    // the chosen patient is linked to the chosen doctor, which needs both a surgery and a doctor.
    std::string sid, did, pid, caption;
    if (!chosen(surgeryList, sid, caption))
        return;
    if (!doctor && !chosen(doctorList, did, caption))
        return;
    combobox* source = doctor ? otherDoctorList : otherPatientList;
    combobox* target = doctor ? doctorList : patientList;
    std::string other;
    if (!chosen(source, other, caption))
        return;
    // Ids are compared, not captions, so two people of the same name can both be linked.
    for (int i = 0; i < target->getWidgetsCount(); ++i)
        if (target->getWidget(i)->getUserString() == other) {
            messageBox(text(198), MB::MB_ICONINFORMATION);
            return;
        }
    const bool linked = doctor ? records.linkDoctor(sid, other) : records.linkPatient(did, other);
    if (!linked) {
        messageBox(text(197), MB::MB_ICONERROR);
        return;
    }
    // Both positions are saved because the rebuild empties the lists. They still fit afterwards,
    // as linking adds no surgery and the surgery list is rebuilt in the same order.
    const int s = surgeryList->getItemSelect();
    const int d = doctorList->getItemSelect();
    // A made-up CHECKED event for the select button has onModeButton build the whole page anew.
    SYSTEM::INPUT::inputEvent rebuild(SYSTEM::INPUT::CHECKED, selectButton, nullptr);
    onModeButton(&rebuild);
    // Selected with an event, so that onSurgerySelect fills the doctor lists before a doctor is
    // picked in them.
    surgeryList->setItemSelect(s, true);
    if (!doctor)
        doctorList->setItemSelect(d, true);
    if (target->getWidgetsCount() > 0)
        target->setLastItemSelect(true);
    updateSelectionItems();
}

void gwDB::onLinkDoctor(const inputEvent*) { link(true); }
void gwDB::onLinkPatient(const inputEvent*) { link(false); }

void gwDB::onUnlinkDoctor(const inputEvent*)
{
    std::string sid, did, surgery, doctor;
    if (!chosen(surgeryList, sid, surgery) || !chosen(doctorList, did, doctor))
        return;
    // The second button is the default, so pressing Enter does not confirm. Any answer but Yes
    // leaves the link in place.
    if (messageBox(
            text(206) + doctor + text(207) + surgery + "?", MB::MB_YESNO | MB::MB_ICONQUESTION | MB::MB_DEFBUTTON2)
        != MB::IDYES)
        return;
    // The linked record comes first and its parent second, the reverse of linkDoctor. Both are
    // strings, so the compiler would not notice a swap.
    if (!records.unlinkDoctor(did, sid)) {
        messageBox(text(197), MB::MB_ICONERROR);
        return;
    }
    // The surgery stays chosen, and its handler queries both doctor lists again, so the doctor
    // moves to the unlinked one.
    reloadSelectionLists(surgeryList->getItemSelect(), -1, -1);
}

void gwDB::onUnlinkPatient(const inputEvent*)
{
    std::string did, pid, doctor, patient;
    if (!chosen(doctorList, did, doctor) || !chosen(patientList, pid, patient))
        return;
    if (messageBox(
            text(206) + patient + text(207) + doctor + "?", MB::MB_YESNO | MB::MB_ICONQUESTION | MB::MB_DEFBUTTON2)
        != MB::IDYES)
        return;
    // Patient first, then doctor, again the reverse of linkPatient.
    if (!records.unlinkPatient(pid, did)) {
        messageBox(text(197), MB::MB_ICONERROR);
        return;
    }
    // Surgery and doctor stay chosen; only the patient selection is dropped.
    reloadSelectionLists(surgeryList->getItemSelect(), doctorList->getItemSelect(), -1);
}

void gwDB::onDeleteSurgery(const inputEvent*)
{
    std::string sid, caption;
    if (!chosen(surgeryList, sid, caption))
        return;
    if (messageBox(text(206) + caption + "?", MB::MB_YESNO | MB::MB_ICONQUESTION | MB::MB_DEFBUTTON2) != MB::IDYES)
        return;
    if (!records.deleteSurgery(sid)) {
        messageBox(text(197), MB::MB_ICONERROR);
        return;
    }
    // The item leaves the map before it is deleted. Otherwise reloadSelectionLists would add a
    // dangling pointer to the list. The pointer is copied first, because erase invalidates the
    // iterator.
    auto found = surgeryItems.find(sid);
    if (found != surgeryItems.end()) {
        item* it = found->second;
        surgeryItems.erase(found);
        surgeryList->removeAndDeleteWidget(it);
    }
    reloadSelectionLists(-1, -1, -1);
}

void gwDB::onDeleteDoctor(const inputEvent*)
{
    // Taken before the deletion so that the reload can return to the same surgery.
    const int s = surgeryList->getItemSelect();
    std::string did, caption;
    if (!chosen(otherDoctorList, did, caption))
        return;
    if (messageBox(text(206) + caption + "?", MB::MB_YESNO | MB::MB_ICONQUESTION | MB::MB_DEFBUTTON2) != MB::IDYES)
        return;
    if (!records.deleteDoctor(did)) {
        messageBox(text(197), MB::MB_ICONERROR);
        return;
    }
    auto found = doctorItems.find(did);
    if (found != doctorItems.end()) {
        item* it = found->second;
        doctorItems.erase(found);
        // The item sits in the unlinked list, where it was chosen, so it is removed through that
        // list.
        otherDoctorList->removeAndDeleteWidget(it);
    }
    reloadSelectionLists(s, -1, -1);
}

void gwDB::onDeletePatient(const inputEvent*)
{
    // Both parent positions are kept, so after the deletion the same doctor's patients are listed
    // again.
    const int s = surgeryList->getItemSelect();
    const int d = doctorList->getItemSelect();
    std::string pid, caption;
    if (!chosen(otherPatientList, pid, caption))
        return;
    if (messageBox(text(206) + caption + "?", MB::MB_YESNO | MB::MB_ICONQUESTION | MB::MB_DEFBUTTON2) != MB::IDYES)
        return;
    if (!records.deletePatient(pid)) {
        messageBox(text(197), MB::MB_ICONERROR);
        return;
    }
    auto found = patientItems.find(pid);
    if (found != patientItems.end()) {
        item* it = found->second;
        patientItems.erase(found);
        otherPatientList->removeAndDeleteWidget(it);
    }
    reloadSelectionLists(s, d, -1);
}

// --- Next and Cancel ----------------------------------------------------------------

std::vector<std::string> gwDB::chosenRecordValues(bool withCase)
{
    // The case takes position 13 and pushes the rest back by one. Without it, date, chart and sex
    // are at 13, 14 and 15; with it they are at 14, 15 and 16. Unless surgery, doctor and patient
    // are all chosen, every value stays empty.
    std::vector<std::string> values(withCase ? 17 : 16);
    std::string sid, surgery, did, doctor, pid, patient;
    if (!chosen(surgeryList, sid, surgery) || !chosen(doctorList, did, doctor) || !chosen(patientList, pid, patient))
        return values;
    const recordForm& d = views[DOCTOR];
    const recordForm& p = views[PATIENT];
    values[0] = sid;
    values[1] = surgery;
    values[2] = did;
    values[3] = doctor;
    values[4] = d.name->getCaption();
    values[5] = d.secondName->getCaption();
    values[6] = pid;
    values[7] = patient;
    values[8] = p.name->getCaption();
    values[9] = p.secondName->getCaption();
    values[10] = p.address->getCaption();
    values[11] = p.city->getCaption();
    values[12] = p.country->getItemSelect() >= 0 ? p.country->getItemCaptionSelect() : std::string();
    size_t next = 13;
    if (withCase)
        values[next++] = caseList.getSelectedCase();
    // The result is not checked, since an invalid or missing date leaves the value empty.
    dateOfFields(p.day, p.month, p.year, values[next++]);
    values[next++] = p.chart->getCaption();
    values[next] = text(p.sex->getItemSelect() == 1 ? 231 : 230);
    return values;
}

void gwDB::onNext(const inputEvent*)
{
    // Acts only while the database window is the current state; a click that arrives in another
    // state is ignored.
    if (!application || !application->stateManager || application->stateManager->getState() != DATABASE_STATE)
        return;
    if (mode == RECORD_MODE) {
        const std::vector<std::string> values = chosenRecordValues(false);
        // No case number left: the open case stays and so does this step.
        if (workSheet && !workSheet->newCase(values)) {
            messageBox(text(TEXT_NO_CASE_NUMBER), MB::MB_ICONWARNING);
            return;
        }
        application->stateManager->setState(nextState, 0);
    } else if (mode == CASE_MODE) {
        const std::string caseFile = caseList.getSelectedCase();
        if (caseFile.empty()) {
            messageBox(text(226), MB::MB_ICONINFORMATION);
            return;
        }
        std::vector<std::string> values = chosenRecordValues(true);
        // The case can be opened without its patient being chosen. The record values are then
        // blanked, so the case is not paired with someone else's data, and only the file at 13 is
        // passed on.
        if (values[0].empty() || !caseList.isCaseOfPatient())
            values.assign(17, std::string());
        values[13] = caseFile;
        // The state changes only after the case has been opened. On failure the list and the
        // window stay as they are and a message appears.
        if (workSheet && workSheet->openCase(values)) {
            caseList.clear();
            application->stateManager->setState(caseNextState, 0);
        } else {
            messageBox(text(205), MB::MB_ICONWARNING);
        }
    }
}

void gwDB::onCancel(const inputEvent*)
{
    // Leaves without storing anything, as edits in the views have already been stored one by one.
    if (application && application->stateManager && application->stateManager->getState() == DATABASE_STATE)
        application->stateManager->setState(cancelState, 0);
}
