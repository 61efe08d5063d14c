// The patient database window: surgeries, doctors and patients, the links
// surgery-doctor and doctor-patient, and the cases that belong to patients.
// A command column on the left switches between the selection form (the
// chain of record lists with a view per record kind, in which every field
// is edited in place and stored at once) and the three add forms; a bar
// holds Insert and Clear, another Cancel and Next, which hand the chosen
// records to the open case. The window is shown exactly while the
// application is in its database step (state 1097).
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "app/cases/dB.h"
#include "app/cases/databaseLinks.h"
#include "app/cases/gwCase.h"
#include "app/frame/gWinInterface.h"
#include "engine/system/sharedPointer.h"

namespace VYR::GUI {
class button;
class combobox;
class item;
class label;
class panel;
class picturebox;
class textedit;
class toolbox;
class widgetgroup;
} // namespace VYR::GUI

// Binds a texture of the window's pack to a picture box and shows it.
void showPicture(VYR::GUI::picturebox* picture, const std::string& texture);

class gwDB : public gWinInterface {
public:
    using item = VYR::GUI::item;
    using combobox = VYR::GUI::combobox;
    using textedit = VYR::GUI::textedit;

    // The application state the window belongs to.
    static constexpr unsigned long DATABASE_STATE = 1097;
    enum MODE : int { RECORD_MODE = 0, CASE_MODE = 1 };
    enum KIND : int { SURGERY = 0, DOCTOR = 1, PATIENT = 2 };
    // Entries of the country lists, entry 0 "-" included.
    static constexpr int COUNTRY_COUNT = 203;
    // Next could start no new case: the stored cases have taken the last
    // case number.
    static constexpr int TEXT_NO_CASE_NUMBER = 372;

    // owner: the engine window that hosts this one.
    explicit gwDB(VYR::SYSTEM::winBase* owner);
    ~gwDB() override;

    // --- window operations --------------------------------------------------------
    // The scene (a render target covering the window), the schema, the GUI.
    bool initScene() override;
    bool loadGui() override;
    void applyLanguage() override;
    bool update() override;
    void render() override;
    void activate() override;
    void reset() override;
    // Shows the window exactly while the state is DATABASE_STATE and
    // activates it each time the state becomes that.
    void bindCurrentState();
    void onCurrentStateChanged();

    // --- the country lists ----------------------------------------------------------
    // The 203 captions in list order, and the flag texture of an entry
    // (empty for a plain one).
    static const std::array<const char*, COUNTRY_COUNT>& countryNames();
    static const char* countryFlag(int index);
    void fillCountryList(combobox* list);
    void onCountrySelect(const inputEvent* event);

    // --- adding -----------------------------------------------------------------------
    void onModeButton(const inputEvent* event);
    void onInsert(const inputEvent* event);
    void onClear(const inputEvent* event);
    void addSurgeryRowItem();
    void addDoctorRowItem();
    void addPatientRowItem();

    // --- browsing and editing -----------------------------------------------------------
    void fillSurgeryItems();
    void fillDoctorItems();
    void fillPatientItems();
    void reloadSelectionLists(int surgery, int doctor, int patient);
    void onSurgerySelect(const inputEvent* event);
    void onDoctorSelect(const inputEvent* event);
    void onPatientSelect(const inputEvent* event);
    void onUnlinkedDoctorSelect(const inputEvent* event);
    void onUnlinkedPatientSelect(const inputEvent* event);
    void updateSelectionItems();
    void onLinkedDoctorRow();
    void onUnlinkedDoctorRow();
    void onLinkedPatientRow();
    void onUnlinkedPatientRow();
    void onSurgeryFieldChanged(const inputEvent* event);
    void onDoctorFieldChanged(const inputEvent* event);
    void onPatientFieldChanged(const inputEvent* event);

    // --- linking, unlinking, deleting -------------------------------------------------
    void onLinkDoctor(const inputEvent* event);
    void onLinkPatient(const inputEvent* event);
    void onUnlinkDoctor(const inputEvent* event);
    void onUnlinkPatient(const inputEvent* event);
    void onDeleteSurgery(const inputEvent* event);
    void onDeleteDoctor(const inputEvent* event);
    void onDeletePatient(const inputEvent* event);

    // --- passing the chosen records on ------------------------------------------------
    void onNext(const inputEvent* event);
    void onCancel(const inputEvent* event);

    // A message box owned by the window with the application title.
    int messageBox(const std::string& text, unsigned flags);
    const std::string& text(int index) const;

    // The fields of one record form (a view or an add form); null where the
    // form has no such field.
    struct recordForm {
        VYR::GUI::widget* container = nullptr;
        textedit* id = nullptr;
        textedit* name = nullptr;
        textedit* secondName = nullptr;
        textedit* address = nullptr;
        textedit* city = nullptr;
        textedit* zip = nullptr;
        textedit* tel = nullptr;
        textedit* fax = nullptr;
        textedit* mail = nullptr;
        textedit* note = nullptr;
        textedit* chart = nullptr;
        textedit* day = nullptr;
        textedit* month = nullptr;
        textedit* year = nullptr;
        combobox* country = nullptr;
        combobox* sex = nullptr;
        // Text fields in the order of a reset.
        std::vector<textedit*> texts() const;
    };

    // --- members ------------------------------------------------------------------
    databaseWorkSheetLink* workSheet = nullptr;
    gwCase caseList;
    std::map<std::string, item*> surgeryItems;
    std::map<std::string, item*> doctorItems;
    std::map<std::string, item*> patientItems;
    dB records;
    bool activatePending = false;
    int mode = RECORD_MODE;
    unsigned long nextState = 0;
    unsigned long caseNextState = 0;
    unsigned long cancelState = 0;
    int lastCountryIndex = 0;
    // Raised while the program writes a record into a view.
    bool fillGuard = false;

    std::array<recordForm, 3> views;
    std::array<recordForm, 3> adds;
    // What the view shows as stored: the record row read for it.
    std::array<dB::record, 3> shown;

    VYR::GUI::panel* formPanel = nullptr;
    VYR::GUI::widgetgroup* commandGroup = nullptr;
    VYR::GUI::widgetgroup* mainGroup = nullptr;
    VYR::GUI::toolbox* selectBox = nullptr;
    VYR::GUI::toolbox* manageBox = nullptr;
    std::array<VYR::GUI::button*, 4> modeButtons{};
    VYR::GUI::button* selectButton = nullptr;
    VYR::GUI::panel* buttonBar = nullptr;
    VYR::GUI::panel* nextBar = nullptr;
    item* insertItem = nullptr;
    item* clearItem = nullptr;
    item* nextItem = nullptr;
    item* cancelItem = nullptr;
    VYR::GUI::panel* selectPanel = nullptr;
    std::array<VYR::GUI::toolbox*, 3> viewBoxes{};
    // Surgery, linked doctors, unlinked doctors, linked patients, unlinked
    // patients.
    combobox* surgeryList = nullptr;
    combobox* doctorList = nullptr;
    combobox* otherDoctorList = nullptr;
    combobox* patientList = nullptr;
    combobox* otherPatientList = nullptr;
    item* surgeryDelete = nullptr;
    item* doctorUnlink = nullptr;
    item* doctorLink = nullptr;
    item* doctorDelete = nullptr;
    item* patientUnlink = nullptr;
    item* patientLink = nullptr;
    item* patientDelete = nullptr;

private:
    template <class T> T* find(const std::string& id);
    bool loadDescriptor(const char* name);
    bool lookUpForm(recordForm& form, const std::string& prefix, bool view, int kind);
    void configureForm(recordForm& form, bool view);
    template <auto Method> void bind(VYR::GUI::widget* w, VYR::SYSTEM::INPUT::EVENT_TYPE type);
    void addRowItem(int kind);
    std::map<std::string, item*>& itemsOf(int kind);
    // The item of a record id, made on demand for a row written by another
    // program after the window was built (the record row holds the row).
    item* itemFor(int kind, const std::string& id);
    void fillList(combobox* list, int kind, const std::vector<std::string>& ids);
    void clearView(int kind, bool withPersonal);
    void showRecord(int kind, const std::string& caption);
    void onFieldChanged(int kind);
    // The chosen entry of a list: its id, its caption; false when none.
    static bool chosen(combobox* list, std::string& id, std::string& caption);
    void resetAddForm(int kind);
    std::vector<std::string> chosenRecordValues(bool withCase);
    void link(bool doctor);

    std::vector<std::string> pendingRows;
    VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate> stateHandler;
    bool stateBound = false;
};
