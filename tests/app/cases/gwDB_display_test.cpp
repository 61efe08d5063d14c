// The patient database window in a host window under Xvfb, on a real
// "db.dat", driven by XTest clicks and typing.
#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/toolbox.h"
#include "engine/gui/widgets/treeview.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/system/console.h"
#include "app/frame/gwPreview.h"
#include "tests/app/cases/databaseHost.h"
#include "tests/app/frame/meshFiles.h"
#include "tests/support/inkBelowBaseline.h"

#include "platform/time/clock.h"
#include "platform/win/messageBox.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <iterator>

using namespace database_display;
using VYR::GUI::widget;

namespace {

using DatabaseWindow = databaseHost;

// Collects the record row of every row a query delivers.
struct rowCollector {
    explicit rowCollector(dB* store) : store(store) { }
    void onRow() { rows.push_back(store->row); }
    dB::rowDelegate delegate()
    {
        return dB::rowDelegate(VYR::SYSTEM::delegate::fromMethod<&rowCollector::onRow>(this));
    }
    dB* store;
    std::vector<dB::record> rows;
};

std::vector<std::string> patientRow(
    const std::string& id, const std::string& country, const std::string& sex, const std::string& date)
{
    return {id, "Anna", "Via Roma 1", "Milano", "20100", country, "02", "03", "a@b.it", "", "O'Neil", sex, date, "77"};
}

TEST_F(DatabaseWindow, buildsEveryFormWithItsListsAndLimits)
{
    ASSERT_TRUE(store.insertSurgery({"S-001", "Clinic", "", "", "", "Italy", "", "", "", ""}));
    buildWindow();
    for (const char* id : {"gDBViewSComboboxCountry", "gDBViewDComboboxCountry", "gDBViewPComboboxCountry",
             "gDBsComboboxCountry", "gDBdComboboxCountry", "gDBpComboboxCountry"}) {
        auto* list = gui->getCombobox(id);
        ASSERT_NE(list, nullptr) << id;
        EXPECT_EQ(list->getWidgetsCount(), 203) << id;
        EXPECT_EQ(list->getWidgetIndex(std::string("Denmark ")), 48) << id;
        EXPECT_EQ(list->getWidgetIndex(std::string("Denmark")), -1) << id;
        EXPECT_EQ(list->getWidgetIndex(std::string("-")), 0) << id;
        // A flag beside the countries that have one, and beside no neighbour.
        for (const auto& [index, flag] : std::initializer_list<std::pair<int, std::string>>{{9, "RES_LANG_AUSTRALIA"},
                 {10, ""}, {169, "RES_LANG_SOUTHKOREA"}, {170, "RES_LANG_ES"}, {194, ""}, {195, "RES_LANG_USA"}}) {
            auto* entry = dynamic_cast<VYR::GUI::item*>(list->getWidget(index));
            ASSERT_NE(entry, nullptr) << id << " " << index;
            const std::string& icon = entry->getItemIcon();
            EXPECT_EQ(icon.rfind("RES_LANG_", 0) == 0 ? icon : std::string(), flag) << id << " " << index;
        }
    }
    const struct {
        const char* id;
        unsigned length;
        bool digits;
    } limits[] = {{"gDBViewSTel", 32, true}, {"gDBpFax", 32, true}, {"gDBdTexteditDay", 2, true},
        {"gDBViewPTexteditMonth", 2, true}, {"gDBpTexteditYear", 4, true}, {"gDBsNote", 1024, false},
        {"gDBpChartNumber", 64, false}, {"gDBdID", 16, false}};
    for (const auto& l : limits) {
        auto* field = gui->getTextedit(l.id);
        ASSERT_NE(field, nullptr) << l.id;
        EXPECT_EQ(field->maxLength.cV(), l.length) << l.id;
        EXPECT_EQ(field->acceptOnlyNumber.cV(), l.digits) << l.id;
    }
    EXPECT_EQ(db->adds[gwDB::SURGERY].id->getCaption(), "S-002");
    EXPECT_EQ(db->adds[gwDB::PATIENT].id->getCaption(), "P-001");
    EXPECT_EQ(db->surgeryItems.size(), 1u);
}

// Exactly one mode button is checked, each form follows its button, and Tab
// moves through a form in its own order.
TEST_F(DatabaseWindow, modeButtonsShowTheirFormsAndTabFollowsTheForm)
{
    buildWindow();
    // Stored since the window was built: entering any add mode takes a fresh
    // id for each of the three kinds.
    ASSERT_TRUE(store.insertSurgery({"S-001", "Clinic", "", "", "", "", "", "", "", ""}));
    ASSERT_TRUE(store.insertPatient(patientRow("P-001", "", "M", "")));
    click(gui->getButton("gDBAddDoctor"));
    ASSERT_TRUE(pumpUntil([&] { return db->adds[gwDB::DOCTOR].container->isVisible(); }));
    EXPECT_EQ(db->adds[gwDB::SURGERY].id->getCaption(), "S-002");
    EXPECT_EQ(db->adds[gwDB::DOCTOR].id->getCaption(), "D-001");
    EXPECT_EQ(db->adds[gwDB::PATIENT].id->getCaption(), "P-002");
    const char* const buttons[] = {"gDBSelect", "gDBAddSurgery", "gDBAddDoctor", "gDBAddPatient"};
    widget* forms[] = {db->selectPanel, db->adds[gwDB::SURGERY].container, db->adds[gwDB::DOCTOR].container,
        db->adds[gwDB::PATIENT].container};
    for (int pressed : {2, 2, 1, 3, 0}) {
        click(gui->getButton(buttons[pressed]));
        ASSERT_TRUE(pumpUntil([&] { return forms[pressed]->isVisible(); })) << buttons[pressed];
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(gui->getButton(buttons[i])->checked.cV(), i == pressed) << buttons[i];
            EXPECT_EQ(forms[i]->visible.cV(), i == pressed) << buttons[i];
        }
    }
    // Both bars are 48 high and sit in the bottom right corner inside the
    // form's margins, leaving the 256 wide command column and a 5 pixel gap.
    const auto barFits = [&](widget* bar) {
        const auto form = db->formPanel->getAbsolutePos();
        const auto margin = db->formPanel->getMargin(); // left, right, top, bottom
        const float innerWidth = db->formPanel->getWidth() - margin.x - margin.y;
        const auto at = bar->getAbsolutePos();
        EXPECT_FLOAT_EQ(at.y, form.y + margin.w);
        EXPECT_FLOAT_EQ(bar->getHeight(), 48.0f);
        EXPECT_FLOAT_EQ(at.x + bar->getWidth(), form.x + margin.x + innerWidth);
        EXPECT_FLOAT_EQ(bar->getWidth(), innerWidth - 261.0f);
    };
    EXPECT_TRUE(db->nextBar->visible.cV());
    EXPECT_FALSE(db->buttonBar->visible.cV());
    barFits(db->nextBar);

    click(gui->getButton("gDBAddPatient"));
    EXPECT_TRUE(db->buttonBar->visible.cV());
    barFits(db->buttonBar);
    // The generated ids are shown, not typed over.
    for (int kind : {gwDB::SURGERY, gwDB::DOCTOR, gwDB::PATIENT})
        EXPECT_FALSE(db->adds[kind].id->editable.cV()) << kind;
    VYR::GUI::textedit* id = db->adds[gwDB::PATIENT].id;
    click(id);
    ASSERT_EQ(xdotool({"type", "--delay", "5", "9"}), 0);
    pumpFor(100);
    EXPECT_EQ(id->getEditText().find('9'), std::string::npos) << id->getEditText();
    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    pumpFor(50);
    EXPECT_EQ(id->getCaption(), "P-002");
    auto* chart = gui->getTextedit("gDBpChartNumber");
    auto* day = gui->getTextedit("gDBpTexteditDay");
    click(chart);
    ASSERT_TRUE(pumpUntil([&] { return chart->isInEditMode(); }));
    ASSERT_EQ(xdotool({"key", "Tab"}), 0);
    EXPECT_TRUE(pumpUntil([&] { return day->isInEditMode(); }));
    EXPECT_EQ(gui->getTextedit("gDBpNote")->getTabNext(), nullptr);
    EXPECT_EQ(gui->getTextedit("gDBpYear") ? nullptr : gui->getTextedit("gDBpTexteditYear")->getTabNext(),
        gui->getTextedit("gDBpName"));
    ASSERT_EQ(xdotool({"key", "Escape"}), 0);

    // A country with a flag is picked with the mouse like any other, and
    // the next add form starts with it.
    choose(db->adds[gwDB::PATIENT].country, 9);
    EXPECT_EQ(db->adds[gwDB::PATIENT].country->getItemCaptionSelect(), "Australia");
    click(gui->getButton("gDBAddDoctor"));
    ASSERT_TRUE(pumpUntil([&] { return db->adds[gwDB::DOCTOR].container->isVisible(); }));
    EXPECT_EQ(db->adds[gwDB::DOCTOR].country->getItemSelect(), 9);
}

// A patient typed into the add form is stored exactly as typed under a
// generated id; a date outside the ranges stores nothing.
TEST_F(DatabaseWindow, insertStoresTypedPatientsWithGeneratedIds)
{
    buildWindow();
    click(gui->getButton("gDBAddPatient"));
    const gwDB::recordForm& a = db->adds[gwDB::PATIENT];
    ASSERT_EQ(a.id->getCaption(), "P-001");
    const std::string hostile = "O'Brien'); DROP TABLE PATIENTS; --";
    typeInto(a.name, hostile);
    typeInto(a.secondName, "\"quoted\"");
    typeInto(a.tel, "12ab34");
    typeInto(a.zip, "20100");
    typeInto(a.day, "31");
    typeInto(a.month, "2");
    typeInto(a.year, "2000");
    choose(a.sex, 1);
    // Entry 48 lies far down the open list: chosen by the program, which
    // fires the same selection event.
    a.country->setItemSelect(48, true);
    click(db->insertItem);

    ASSERT_TRUE(store.selectPatient("P-001"));
    EXPECT_EQ(store.row[1], hostile);
    EXPECT_EQ(store.row[10], "\"quoted\"");
    EXPECT_EQ(store.row[4], "20100");
    EXPECT_EQ(store.row[6], "1234");
    EXPECT_EQ(store.row[5], "Denmark ");
    EXPECT_EQ(store.row[11], "F");
    EXPECT_EQ(store.row[12], "2000-02-31");
    EXPECT_EQ(a.id->getCaption(), "P-002");
    EXPECT_EQ(a.name->getCaption(), "");
    EXPECT_EQ(a.country->getItemSelect(), 48);
    // The next add form starts with the country chosen last.
    click(gui->getButton("gDBAddDoctor"));
    ASSERT_TRUE(pumpUntil([&] { return db->adds[gwDB::DOCTOR].container->isVisible(); }));
    EXPECT_EQ(db->adds[gwDB::DOCTOR].country->getItemSelect(), 48);
    click(gui->getButton("gDBAddPatient"));
    ASSERT_TRUE(pumpUntil([&] { return a.container->isVisible(); }));
    ASSERT_EQ(db->patientItems.count("P-001"), 1u);
    EXPECT_EQ(db->patientItems["P-001"]->getCaption(), "P-001 " + hostile + " \"quoted\"");

    typeInto(a.name, "Late");
    typeInto(a.day, "1");
    typeInto(a.month, "1");
    typeInto(a.year, "1899");
    boxes->expectMessageBox("text 237", plat::win::IDOK);
    click(db->insertItem);
    EXPECT_EQ(boxes->pendingExpectations(), 0u);
    EXPECT_TRUE(store.selectPatient("P-002"));
    EXPECT_EQ(store.row[0], "");
    EXPECT_EQ(a.name->getCaption(), "Late");

    // A year alone is no date either.
    typeInto(a.day, "");
    typeInto(a.month, "");
    typeInto(a.year, "1990");
    boxes->expectMessageBox("text 237", plat::win::IDOK);
    click(db->insertItem);
    EXPECT_EQ(boxes->pendingExpectations(), 0u);
    EXPECT_TRUE(store.selectPatient("P-002"));
    EXPECT_EQ(store.row[0], "");

    // Clear empties the form the user is typing into and keeps its id.
    click(db->clearItem);
    EXPECT_EQ(a.name->getCaption(), "");
    EXPECT_EQ(a.year->getCaption(), "");
    EXPECT_EQ(a.id->getCaption(), "P-002");
}

// After Insert and after Clear the sex list is back on its first entry,
// "M": a record inserted next without touching it is stored as "M", not as
// the sex chosen before.
TEST_F(DatabaseWindow, insertAndClearPutTheSexListBackOnItsFirstEntry)
{
    buildWindow();
    const struct {
        int kind;
        const char* button;
    } forms[] = {{gwDB::DOCTOR, "gDBAddDoctor"}, {gwDB::PATIENT, "gDBAddPatient"}};
    for (const auto& f : forms) {
        SCOPED_TRACE(f.button);
        const gwDB::recordForm& a = db->adds[f.kind];
        click(gui->getButton(f.button));
        ASSERT_TRUE(pumpUntil([&] { return a.container->isVisible(); }));
        const auto stored = [&](const std::string& id) {
            return f.kind == gwDB::DOCTOR ? store.selectDoctor(id) && store.row[0] == id
                                          : store.selectPatient(id) && store.row[0] == id;
        };
        // Inserted: a record chosen "F", then one with the list as Insert
        // left it.
        choose(a.sex, 1);
        const std::string first = a.id->getCaption();
        click(db->insertItem);
        ASSERT_TRUE(pumpUntil([&] { return stored(first); }));
        EXPECT_EQ(store.row[11], "F");
        ASSERT_TRUE(pumpUntil([&] { return a.id->getCaption() != first; }));
        EXPECT_EQ(a.sex->getItemSelect(), 0);
        EXPECT_EQ(a.sex->getItemCaptionSelect(), "text 230");
        const std::string second = a.id->getCaption();
        click(db->insertItem);
        ASSERT_TRUE(pumpUntil([&] { return stored(second); }));
        EXPECT_EQ(store.row[11], "M");

        // Cleared: "F" chosen and a name typed, the form cleared, the next
        // record inserted.
        ASSERT_TRUE(pumpUntil([&] { return a.id->getCaption() != second; }));
        choose(a.sex, 1);
        typeInto(a.name, "Dropped");
        click(db->clearItem);
        ASSERT_TRUE(pumpUntil([&] { return a.name->getCaption().empty(); }));
        EXPECT_EQ(a.sex->getItemSelect(), 0);
        EXPECT_EQ(a.sex->getItemCaptionSelect(), "text 230");
        const std::string third = a.id->getCaption();
        click(db->insertItem);
        ASSERT_TRUE(pumpUntil([&] { return stored(third); }));
        EXPECT_EQ(store.row[11], "M");
    }
}

class DatabaseRecords : public databaseHost {
protected:
    void seed()
    {
        ASSERT_TRUE(store.insertSurgery({"S-001", "Clinic", "", "", "", "Italy", "", "", "", ""}));
        ASSERT_TRUE(store.insertDoctor({"D-001", "Ada", "", "", "", "", "", "", "", "", "Byron", "M", ""}));
        ASSERT_TRUE(store.insertDoctor({"D-002", "Bob", "", "", "", "", "", "", "", "", "", "M", ""}));
        ASSERT_TRUE(store.insertPatient(patientRow("P-001", "Atlantis", "f", "1970-01-05")));
        ASSERT_TRUE(store.insertPatient(patientRow("P-002", "Denmark ", "M", "")));
        ASSERT_TRUE(store.linkDoctor("S-001", "D-001"));
        ASSERT_TRUE(store.linkPatient("D-001", "P-001"));
    }
    // The program's own tables: English, Italian and Spanish.
    void loadProgramTables()
    {
        const char* const files[] = {"en.xml", "it.xml", "es.xml"};
        for (int language = 0; language < 3; ++language) {
            app->translations[static_cast<size_t>(language)].clear();
            ASSERT_TRUE(app->loadTranslations(
                std::string(PLENVUE_SOURCE_DIR) + "/resources/config/" + files[language], language));
        }
    }
    void chooseChain()
    {
        choose(db->surgeryList, 0);
        choose(db->doctorList, 0);
        choose(db->patientList, 0);
    }
    // Drags a case item with the left button held onto a group of the case
    // tree and lets go there.
    void dragOnto(VYR::GUI::item* dragged, VYR::GUI::item* group)
    {
        pointAt(dragged, 0.3f);
        ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
        pumpFor(60);
        {
            // The drag starts on the item itself.
            const auto from = dragged->getAbsolutePos();
            ASSERT_EQ(xdotool({"mousemove", "--window", "--sync", std::to_string(static_cast<int>(from.x) + 40),
                          std::to_string(clientHeight - 1 - static_cast<int>(from.y + dragged->getHeight() / 2))}),
                0);
            pumpFor(60);
        }
        const auto target = group->getAbsolutePos();
        const int tx = static_cast<int>(target.x + 30);
        const int ty = clientHeight - 1 - static_cast<int>(target.y + group->getHeight() / 2);
        for (int step = 1; step <= 4; ++step) {
            const auto from = dragged->getAbsolutePos();
            const int fx = static_cast<int>(from.x + 30), fy = clientHeight - 1 - static_cast<int>(from.y + 8);
            ASSERT_EQ(xdotool({"mousemove", "--window", "--sync", std::to_string(fx + (tx - fx) * step / 4),
                          std::to_string(fy + (ty - fy) * step / 4)}),
                0);
            pumpFor(60);
        }
        ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
    }
};

// Choosing records fills their views; an edit is stored at once and renames
// the list entry and the view title.
TEST_F(DatabaseRecords, browsingShowsRecordsAndEditsStoreAtOnce)
{
    seed();
    buildWindow();
    EXPECT_EQ(db->otherDoctorList->getWidgetsCount(), 2);
    EXPECT_EQ(db->doctorList->getWidgetsCount(), 0);
    EXPECT_EQ(db->otherPatientList->getWidgetsCount(), 2);
    EXPECT_FALSE(db->surgeryDelete->enabled.cV());

    // A doctor another program stores meanwhile is listed once the lists
    // are read again.
    ASSERT_TRUE(store.insertDoctor({"D-003", "Cy", "", "", "", "", "", "", "", "", "Lee", "M", ""}));
    choose(db->surgeryList, 0);
    const gwDB::recordForm& s = db->views[gwDB::SURGERY];
    EXPECT_EQ(s.name->getCaption(), "Clinic");
    EXPECT_EQ(s.country->getItemCaptionSelect(), "Italy");
    EXPECT_TRUE(db->surgeryDelete->enabled.cV());
    EXPECT_EQ(db->doctorList->getWidgetsCount(), 1);
    ASSERT_EQ(db->otherDoctorList->getWidgetsCount(), 2);
    EXPECT_GE(db->otherDoctorList->getWidgetIndex(std::string("D-003 Cy Lee")), 0);
    toggleView(gwDB::SURGERY);
    typeInto(s.name, "Clinic North");
    ASSERT_TRUE(store.selectSurgery("S-001"));
    EXPECT_EQ(store.row[1], "Clinic North");
    EXPECT_EQ(store.row[5], "Italy");
    EXPECT_EQ(db->surgeryList->getItemCaptionSelect(), "S-001 Clinic North");
    EXPECT_EQ(db->viewBoxes[gwDB::SURGERY]->getCaption(), "text 199 - S-001 Clinic North");

    toggleView(gwDB::SURGERY);
    choose(db->doctorList, 0);
    choose(db->patientList, 0);
    toggleView(gwDB::PATIENT);
    const gwDB::recordForm& p = db->views[gwDB::PATIENT];
    EXPECT_EQ(p.secondName->getCaption(), "O'Neil");
    EXPECT_EQ(p.sex->getItemSelect(), 1);
    EXPECT_EQ(p.day->getCaption(), "5");
    EXPECT_EQ(p.month->getCaption(), "1");
    EXPECT_EQ(p.year->getCaption(), "1970");
    EXPECT_EQ(p.country->getItemSelect(), -1);
    // The country the list does not know stays as stored; the sex is
    // written in capitals; the chart number goes back with every edit.
    typeInto(p.city, "Torino");
    ASSERT_TRUE(store.selectPatient("P-001"));
    EXPECT_EQ(store.row[3], "Torino");
    EXPECT_EQ(store.row[5], "Atlantis");
    EXPECT_EQ(store.row[11], "F");
    EXPECT_EQ(store.row[12], "1970-01-05");
    EXPECT_EQ(store.row[13], "77");

    // A bad date is refused and the stored one comes back.
    boxes->expectMessageBox("text 237", plat::win::IDOK);
    typeInto(p.day, "");
    EXPECT_EQ(boxes->pendingExpectations(), 0u);
    EXPECT_EQ(p.day->getCaption(), "5");
    ASSERT_TRUE(store.selectPatient("P-001"));
    EXPECT_EQ(store.row[12], "1970-01-05");

    // A refused update says so and shows the stored record again.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(store.filePath().c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "CREATE TRIGGER frozen BEFORE UPDATE ON PATIENTS BEGIN SELECT RAISE(ABORT, 'no'); END",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(raw);
    boxes->expectMessageBox("text 197", plat::win::IDOK);
    typeInto(p.city, "Roma");
    EXPECT_EQ(boxes->pendingExpectations(), 0u);
    EXPECT_EQ(p.city->getCaption(), "Torino");

    // Back in the selection form after an add form, no record is chosen:
    // the views' texts and countries are empty and locked.
    click(gui->getButton("gDBAddPatient"));
    ASSERT_TRUE(pumpUntil([&] { return db->adds[gwDB::PATIENT].container->isVisible(); }));
    click(gui->getButton("gDBSelect"));
    ASSERT_TRUE(pumpUntil([&] { return db->selectPanel->isVisible(); }));
    EXPECT_EQ(db->viewBoxes[gwDB::SURGERY]->getCaption(), "text 199");
    for (VYR::GUI::textedit* t : {s.name, p.secondName, p.city}) {
        EXPECT_EQ(t->getCaption(), "") << t->getId();
        EXPECT_FALSE(t->enabled.cV()) << t->getId();
    }
    for (const gwDB::recordForm* v : {&s, &p}) {
        EXPECT_EQ(v->country->getItemSelect(), -1);
        EXPECT_FALSE(v->country->enabled.cV());
    }
}

// The dark pixels inside a widget as the screen shows it, two pixels in from
// its border, in columns [fromX, toX) of the widget: how many, and the
// rows from the lowest to the highest that holds one.
struct ink {
    int pixels = 0;
    int rows = 0;
};

ink inkOf(widget* w, int fromX = 0, int toX = 1 << 20)
{
    const auto at = w->getAbsolutePos();
    const int width = static_cast<int>(w->getWidth()), height = static_cast<int>(w->getHeight());
    pt::Capture c;
    if (!pt::captureScreen(screenLeft + static_cast<int>(at.x),
            screenTop + clientHeight - static_cast<int>(at.y) - height, width, height, c))
        return {};
    ink out;
    int low = height, high = -1;
    for (int y = 2; y < height - 2; ++y)
        for (int x = std::max(2, fromX); x < std::min(width - 2, toX); ++x) {
            const auto p = c.rgb(x, y);
            if (std::max({p[0], p[1], p[2]}) < 100) {
                ++out.pixels;
                low = std::min(low, y);
                high = std::max(high, y);
            }
        }
    out.rows = high >= low ? high - low + 1 : 0;
    return out;
}

// Whether a widget draws its text at the forms' 11-pixel font: "Wg" spans
// at least 9 rows from the capital's top to the descender, digits and
// capitals at least 7.
::testing::AssertionResult drawsText(widget* w, int rows, int fromX = 0, int toX = 1 << 20)
{
    const ink seen = inkOf(w, fromX, toX);
    if (seen.pixels >= 20 && seen.rows >= rows)
        return ::testing::AssertionSuccess();
    pt::Capture c;
    if (pt::captureScreen(screenLeft, screenTop, clientWidth, clientHeight, c))
        pt::writeArtifact(c, "database", w->getId());
    return ::testing::AssertionFailure() << w->getId() << " showing \"" << w->getCaption() << "\": " << seen.pixels
                                         << " dark pixels over " << seen.rows << " rows";
}

// Every text field of the add forms and the views draws its text at the
// forms' font size: generated ids, typed text while it is typed and after,
// and stored records shown in the views.
TEST_F(DatabaseRecords, everyTextFieldDrawsItsText)
{
    seed();
    buildWindow();
    click(gui->getButton("gDBAddPatient"));
    const gwDB::recordForm& a = db->adds[gwDB::PATIENT];
    ASSERT_TRUE(pumpUntil([&] { return a.name->isVisible(); }));
    pumpFor(100);
    ASSERT_EQ(a.id->getCaption(), "P-003");
    ASSERT_TRUE(settle());
    EXPECT_TRUE(drawsText(a.id, 7)) << "the generated id";

    // Typed with real keys: the text shows while it is edited (left of the
    // caret, which stands after it) and once stored.
    EXPECT_EQ(inkOf(a.name).pixels, 0);
    click(a.name);
    ASSERT_TRUE(pumpUntil([&] { return a.name->isInEditMode(); }));
    ASSERT_EQ(xdotool({"type", "--delay", "5", "WgWgWgWgWg"}), 0);
    ASSERT_TRUE(pumpUntil([&] { return a.name->getEditText() == "WgWgWgWgWg"; }));
    pumpFor(100);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(drawsText(a.name, 9, 0, 40)) << "while typing";
    ASSERT_EQ(xdotool({"key", "Return"}), 0);
    ASSERT_TRUE(pumpUntil([&] { return !a.name->isInEditMode(); }));
    pumpFor(100);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(drawsText(a.name, 9)) << "typed";

    // Every other field of the three add forms.
    db->fillGuard = true;
    for (int kind = gwDB::SURGERY; kind <= gwDB::PATIENT; ++kind) {
        click(gui->getButton(kind == gwDB::SURGERY ? "gDBAddSurgery"
                : kind == gwDB::DOCTOR             ? "gDBAddDoctor"
                                                   : "gDBAddPatient"));
        const gwDB::recordForm& form = db->adds[kind];
        std::vector<VYR::GUI::textedit*> fields = form.texts();
        for (VYR::GUI::textedit* t : {form.day, form.month, form.year})
            if (t)
                fields.push_back(t);
        for (VYR::GUI::textedit* t : fields)
            t->setCaption(std::string(t->acceptOnlyNumber.cV() ? "10" : "Wg"), true);
        pumpFor(150);
        ASSERT_TRUE(settle());
        for (VYR::GUI::textedit* t : fields)
            EXPECT_TRUE(drawsText(t, t->acceptOnlyNumber.cV() ? 7 : 9));
    }
    db->fillGuard = false;

    // The views show the chosen records.
    click(db->modeButtons[0]);
    chooseChain();
    for (int kind = gwDB::SURGERY; kind <= gwDB::PATIENT; ++kind) {
        toggleView(kind);
        ASSERT_TRUE(settle());
        const gwDB::recordForm& v = db->views[kind];
        EXPECT_TRUE(drawsText(v.name, 7));
        if (v.secondName) {
            EXPECT_TRUE(drawsText(v.secondName, 7));
        }
        if (kind == gwDB::PATIENT) {
            EXPECT_TRUE(drawsText(v.year, 7));
        }
        toggleView(kind);
    }
}

// A record's view finds its stored country in the list exactly as stored,
// a trailing blank included, and shows that entry in its box; a country the
// list does not hold leaves the box empty. Choosing a country in a view
// stores it for the record and leaves the country the add forms start with
// as the last add form chose it.
TEST_F(DatabaseRecords, aViewShowsTheStoredCountryAndItsChoiceLeavesTheAddForms)
{
    const struct {
        const char* stored;
        int entry;
    } countries[] = {{"Denmark ", 48}, {"Belize ", 18}, {"Denmark", -1}, {"-", 0}, {"Italy", 86}, {"", -1}};
    for (size_t i = 0; i < std::size(countries); ++i)
        ASSERT_TRUE(store.insertSurgery(
            {"S-00" + std::to_string(i + 1), "Clinic", "", "", "", countries[i].stored, "", "", "", ""}));
    buildWindow();
    click(gui->getButton("gDBAddPatient"));
    ASSERT_TRUE(pumpUntil([&] { return db->adds[gwDB::PATIENT].container->isVisible(); }));
    choose(db->adds[gwDB::PATIENT].country, 9);
    click(gui->getButton("gDBSelect"));
    ASSERT_TRUE(pumpUntil([&] { return db->selectPanel->isVisible(); }));

    const gwDB::recordForm& v = db->views[gwDB::SURGERY];
    widget* shown = v.country->getSelectedLabel();
    toggleView(gwDB::SURGERY);
    for (size_t i = 0; i < std::size(countries); ++i) {
        const auto& c = countries[i];
        SCOPED_TRACE(std::string("stored \"") + c.stored + "\"");
        choose(db->surgeryList, static_cast<int>(i));
        ASSERT_TRUE(settle());
        EXPECT_EQ(v.country->getItemSelect(), c.entry);
        EXPECT_EQ(shown->getCaption(), c.entry >= 0 ? std::string(c.stored) : std::string());
        // The box draws the caption, or nothing.
        EXPECT_EQ(inkOf(shown).pixels > 0, c.entry >= 0) << inkOf(shown).pixels;
        // Opening a record stores nothing.
        ASSERT_TRUE(store.selectSurgery("S-00" + std::to_string(i + 1)));
        EXPECT_EQ(store.row[5], c.stored);
    }

    choose(v.country, 3);
    ASSERT_TRUE(store.selectSurgery("S-006"));
    EXPECT_EQ(store.row[5], "Algeria");
    click(gui->getButton("gDBAddDoctor"));
    ASSERT_TRUE(pumpUntil([&] { return db->adds[gwDB::DOCTOR].container->isVisible(); }));
    for (int kind : {gwDB::SURGERY, gwDB::DOCTOR, gwDB::PATIENT})
        EXPECT_EQ(db->adds[kind].country->getItemCaptionSelect(), "Australia") << kind;
}

// Resetting the window empties each of the five record lists and its box;
// the records' items stay, to be listed again.
TEST_F(DatabaseRecords, resetEmptiesEveryListAndKeepsTheItems)
{
    seed();
    buildWindow();
    chooseChain();
    VYR::GUI::combobox* const lists[]
        = {db->surgeryList, db->doctorList, db->otherDoctorList, db->patientList, db->otherPatientList};
    for (VYR::GUI::combobox* list : lists)
        ASSERT_GT(list->getWidgetsCount(), 0) << list->getId();
    db->reset();
    for (VYR::GUI::combobox* list : lists) {
        EXPECT_EQ(list->getWidgetsCount(), 0) << list->getId();
        EXPECT_EQ(list->getSelectedLabel()->getCaption(), "") << list->getId();
    }
    EXPECT_EQ(db->surgeryItems.size(), 1u);
    EXPECT_EQ(db->doctorItems.size(), 2u);
    EXPECT_EQ(db->patientItems.size(), 2u);
    click(gui->getButton("gDBSelect"));
    EXPECT_TRUE(pumpUntil([&] { return db->otherDoctorList->getWidgetsCount() == 2; }));
    EXPECT_EQ(db->surgeryList->getWidgetsCount(), 1);
}

// A text longer than its field, typed into with real keys: editing starts
// with the end in view, what is typed shows there, Home brings the start
// and End the end again, the caret always in view. The texts are capitals
// that sit on the baseline with underscores, which alone reach below it:
// where the screen shows ink below the baseline tells which part is shown.
TEST_F(DatabaseRecords, aTextLongerThanItsFieldKeepsTheCaretInView)
{
    seed();
    buildWindow();
    click(gui->getButton("gDBAddPatient"));
    const gwDB::recordForm& a = db->adds[gwDB::PATIENT];
    ASSERT_TRUE(pumpUntil([&] { return a.address->isVisible(); }));
    // The caret blinks on the update clock, which moves only when told to.
    plat::time::FakeClock fake(plat::time::clock().monotonicNs(), plat::time::clock().realtimeNs());
    plat::time::ScopedClock installed(fake);
    // The field's text as the screen shows it, less its frame, read twice
    // half a blink apart: the caret shows in one of the two.
    const auto read = [&](VYR::GUI::textedit* field) {
        const auto f = field->getAbsolutePos();
        const auto capture = [&] {
            // A whole blink first: what fades has come to rest, the caret's
            // phase is the same.
            fake.advanceMs(1000);
            EXPECT_TRUE(settle());
            pt::Capture c;
            EXPECT_TRUE(pt::captureScreen(screenLeft, screenTop, clientWidth, clientHeight, c));
            return c;
        };
        const pt::Capture first = capture();
        fake.advanceMs(500);
        return pt::readTextInView(first, capture(), static_cast<int>(f.x) + 3, static_cast<int>(f.y) + 3,
            static_cast<int>(f.x + field->getWidth()) - 3, static_cast<int>(f.y + field->getHeight()) - 3);
    };
    const std::string letters = "AEFHKLMNTXZ";
    // The address takes 128 characters, the note 1024.
    for (const auto& [field, length] : {std::pair{a.address, size_t(100)}, std::pair{a.note, size_t(1000)}}) {
        SCOPED_TRACE(field->getId());
        std::string text = "_";
        while (text.size() < length)
            text += letters[text.size() % letters.size()];
        field->setCaption(text, false);
        click(field);
        ASSERT_TRUE(pumpUntil([&] { return field->isInEditMode() && field->getCursorAbsPos() == int(length); }));
        pt::textInView s = read(field);
        EXPECT_TRUE(s.underscores.empty());
        ASSERT_FALSE(s.caret.empty()) << "no caret in view";
        EXPECT_GE(s.caret.front(), (s.left + s.right) / 2);
        ASSERT_EQ(xdotool({"type", "--delay", "20", "__"}), 0);
        ASSERT_TRUE(pumpUntil([&] { return field->getEditText() == text + "__"; }));
        s = read(field);
        EXPECT_TRUE(s.underscoresAtRight());
        ASSERT_FALSE(s.caret.empty()) << "no caret in view";
        EXPECT_GT(s.caret.back(), s.underscores.back());
        ASSERT_EQ(xdotool({"key", "Home"}), 0);
        ASSERT_TRUE(pumpUntil([&] { return field->getCursorAbsPos() == 0; }));
        s = read(field);
        EXPECT_TRUE(s.underscoresAtLeft());
        ASSERT_FALSE(s.caret.empty()) << "no caret in view";
        EXPECT_LE(s.caret.front(), s.underscores.front()) << "the caret stands after the first character";
        ASSERT_EQ(xdotool({"key", "End"}), 0);
        ASSERT_TRUE(pumpUntil([&] { return field->getCursorAbsPos() == int(length) + 2; }));
        EXPECT_TRUE(read(field).underscoresAtRight());
        ASSERT_EQ(xdotool({"key", "Return"}), 0);
        ASSERT_TRUE(pumpUntil([&] { return !field->isInEditMode(); }));
        EXPECT_EQ(field->getCaption(), text + "__");
    }
}

// Next hands the chosen records on only in the database step; Cancel leaves.
TEST_F(DatabaseRecords, nextPassesTheChosenRecordsAndFollowsTheState)
{
    seed();
    buildWindow();
    chooseChain();
    // Leaving the database step also closes the case form's toolbox.
    db->caseList.caseToolbox->checked = true;
    states.setState(1000, 0);
    ASSERT_TRUE(pumpUntil([&] { return !db->visible.cV(); }));
    EXPECT_FALSE(db->caseList.caseToolbox->checked.cV());
    db->onNext(nullptr);
    EXPECT_TRUE(sheet.newCases.empty());

    states.setState(gwDB::DATABASE_STATE, 0);
    ASSERT_TRUE(pumpUntil([&] { return db->visible.cV(); }));
    pumpFor(100);
    chooseChain();
    click(db->nextItem);
    ASSERT_EQ(sheet.newCases.size(), 1u);
    const std::vector<std::string> expected = {"S-001", "S-001 Clinic", "D-001", "D-001 Ada Byron", "Ada", "Byron",
        "P-001", "P-001 Anna O'Neil", "Anna", "O'Neil", "Via Roma 1", "Milano", "", "1970-01-05", "77", "text 231"};
    EXPECT_EQ(sheet.newCases[0], expected);
    EXPECT_EQ(states.currentState.cV(), 1098u);

    // No case number left for a new case: a box says so, as a warning, and
    // the step stays.
    states.setState(gwDB::DATABASE_STATE, 0);
    ASSERT_TRUE(pumpUntil([&] { return db->visible.cV(); }));
    pumpFor(100);
    sheet.newResult = false;
    boxes->expectMessageBox("text 372", plat::win::IDOK);
    click(db->nextItem);
    EXPECT_EQ(boxes->pendingExpectations(), 0u);
    EXPECT_EQ(boxes->requests().back().flags & plat::win::MB_ICONMASK, plat::win::MB_ICONWARNING);
    EXPECT_EQ(sheet.newCases.size(), 2u);
    EXPECT_EQ(states.currentState.cV(), gwDB::DATABASE_STATE);
    EXPECT_TRUE(db->visible.cV());
    sheet.newResult = true;

    states.setState(gwDB::DATABASE_STATE, 0);
    ASSERT_TRUE(pumpUntil([&] { return db->visible.cV(); }));
    pumpFor(100);
    click(db->cancelItem);
    EXPECT_EQ(states.currentState.cV(), 1000u);
}

// Linking puts the record into the linked list; deleting asks first and
// leaves a deleted patient's cases unassigned.
TEST_F(DatabaseRecords, linkAndDeleteAfterAQuestion)
{
    seed();
    ASSERT_TRUE(store.addCase("CASE_3/case.xml", "P-002"));
    buildWindow();
    choose(db->surgeryList, 0);
    choose(db->otherDoctorList, 0);
    click(db->doctorLink);
    ASSERT_EQ(db->doctorList->getWidgetsCount(), 2);
    EXPECT_EQ(db->doctorList->getItemSelect(), 1);
    EXPECT_EQ(db->surgeryList->getItemSelect(), 0);

    choose(db->doctorList, 1);
    choose(db->otherPatientList, 1);
    const std::string doomed = db->otherPatientList->getItemCaptionSelect();
    ASSERT_EQ(doomed.substr(0, 5), "P-002");
    boxes->expectMessageBox("text 206" + doomed + "?", plat::win::IDNO);
    click(db->patientDelete);
    ASSERT_TRUE(store.selectPatient("P-002"));
    EXPECT_EQ(store.row[0], "P-002");

    choose(db->otherPatientList, 1);
    boxes->expectMessageBox("text 206" + doomed + "?", plat::win::IDYES);
    click(db->patientDelete);
    EXPECT_EQ(boxes->pendingExpectations(), 0u);
    ASSERT_TRUE(store.selectPatient("P-002"));
    EXPECT_EQ(store.row[0], "");
    EXPECT_EQ(db->patientItems.count("P-002"), 0u);
    EXPECT_EQ(db->otherPatientList->getWidgetsCount(), 1);
    EXPECT_EQ(db->doctorList->getItemSelect(), 1);

    // A patient links only to a chosen doctor: once the doctor is unlinked
    // every patient is offered, to delete but not to link.
    choose(db->otherPatientList, 0);
    EXPECT_TRUE(db->patientLink->enabled.cV());
    boxes->expectMessageBox("text 206" + db->doctorList->getItemCaptionSelect() + "text 207"
            + db->surgeryList->getItemCaptionSelect() + "?",
        plat::win::IDYES);
    click(db->doctorUnlink);
    EXPECT_EQ(boxes->pendingExpectations(), 0u);
    ASSERT_EQ(db->doctorList->getItemSelect(), -1);
    EXPECT_EQ(db->surgeryList->getItemSelect(), 0);
    choose(db->otherPatientList, 0);
    EXPECT_FALSE(db->patientLink->enabled.cV());
    EXPECT_TRUE(db->patientDelete->enabled.cV());

    // A deleted surgery leaves the store and the list.
    const std::string surgery = db->surgeryList->getItemCaptionSelect();
    ASSERT_EQ(surgery.substr(0, 5), "S-001");
    boxes->expectMessageBox("text 206" + surgery + "?", plat::win::IDYES);
    click(db->surgeryDelete);
    EXPECT_EQ(boxes->pendingExpectations(), 0u);
    ASSERT_TRUE(store.selectSurgery("S-001"));
    EXPECT_EQ(store.row[0], "");
    EXPECT_EQ(db->surgeryItems.count("S-001"), 0u);
    EXPECT_EQ(db->surgeryList->getWidgetsCount(), 0);
}

// With the program's own tables the questions read as sentences in every
// language: "delete this record?" and "delete this record from the one it
// is linked to?". Answered No, nothing changes.
TEST_F(DatabaseRecords, theQuestionsReadAsSentencesInEveryLanguage)
{
    seed();
    loadProgramTables();
    buildWindow();
    chooseChain();
    const int unlinked = db->otherPatientList->getWidgetIndex(std::string("P-002 Anna O'Neil"));
    ASSERT_GE(unlinked, 0);
    choose(db->otherPatientList, unlinked);
    const struct {
        int language;
        const char *patientUnlink, *doctorUnlink, *patientDelete;
    } questions[] = {
        {0, "Do you want to delete P-001 Anna O'Neil from D-001 Ada Byron?",
            "Do you want to delete D-001 Ada Byron from S-001 Clinic?", "Do you want to delete P-002 Anna O'Neil?"},
        {1, "Eliminare P-001 Anna O'Neil da D-001 Ada Byron?", "Eliminare D-001 Ada Byron da S-001 Clinic?",
            "Eliminare P-002 Anna O'Neil?"},
        // The tables are Windows-1252: 0xBF opens the Spanish question.
        {2,
            "\xBF"
            "Desea eliminar P-001 Anna O'Neil de D-001 Ada Byron?",
            "\xBF"
            "Desea eliminar D-001 Ada Byron de S-001 Clinic?",
            "\xBF"
            "Desea eliminar P-002 Anna O'Neil?"},
    };
    for (const auto& q : questions) {
        SCOPED_TRACE(q.language);
        settings.language = q.language;
        boxes->expectMessageBox(q.patientUnlink, plat::win::IDNO);
        click(db->patientUnlink);
        boxes->expectMessageBox(q.doctorUnlink, plat::win::IDNO);
        click(db->doctorUnlink);
        boxes->expectMessageBox(q.patientDelete, plat::win::IDNO);
        click(db->patientDelete);
        EXPECT_EQ(boxes->pendingExpectations(), 0u);
    }
    ASSERT_EQ(db->patientList->getItemCaptionSelect(), "P-001 Anna O'Neil");
    rowCollector doctors(&store), patients(&store);
    ASSERT_TRUE(store.selectDoctorsOfSurgery("S-001", false, doctors.delegate()));
    EXPECT_EQ(doctors.rows.size(), 1u);
    ASSERT_TRUE(store.selectPatientsOfDoctor("D-001", false, patients.delegate()));
    EXPECT_EQ(patients.rows.size(), 1u);
    EXPECT_TRUE(store.selectPatient("P-002"));
    EXPECT_EQ(store.row[0], "P-002");
}

// The words a widget shows: the text its caption is drawn with, as last laid
// out (shortened where it does not fit); a toolbox shows its title bar's, a
// list its chosen entry's.
std::string shownWords(widget* w)
{
    if (auto* box = dynamic_cast<VYR::GUI::toolbox*>(w))
        w = box->getCaptionBar();
    if (auto* list = dynamic_cast<VYR::GUI::combobox*>(w))
        w = list->getSelectedLabel();
    while (w->getCaptionWidget() && w->getCaptionWidget() != w)
        w = w->getCaptionWidget();
    return w->getCaptionText().getShownText();
}

// The shown parts of a form that stick out of their row or overlap a
// neighbour, down through the nested panels and groups.
void findCrowding(widget* parent, std::vector<std::string>& faults)
{
    const auto box = [](widget* w) {
        const auto p = w->getAbsolutePos();
        return std::array<float, 4>{p.x, p.y, p.x + w->getWidth(), p.y + w->getHeight()};
    };
    const float slack = 0.5f;
    const auto outer = box(parent);
    std::vector<widget*> shown;
    for (widget* c : parent->getChildren())
        if (c->visible.cV())
            shown.push_back(c);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto a = box(shown[i]);
        if (a[0] < outer[0] - slack || a[1] < outer[1] - slack || a[2] > outer[2] + slack || a[3] > outer[3] + slack)
            faults.push_back(shown[i]->getId() + " sticks out of " + parent->getId());
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const auto b = box(shown[j]);
            if (a[0] + slack < b[2] && b[0] + slack < a[2] && a[1] + slack < b[3] && b[1] + slack < a[3])
                faults.push_back(shown[i]->getId() + " overlaps " + shown[j]->getId());
        }
        if (shown[i]->getClass() == VYR::GUI::WC_PANEL || shown[i]->getClass() == VYR::GUI::WC_WIDGETGROUP)
            findCrowding(shown[i], faults);
    }
}

// With the program's own tables every caption the window shows reads in
// the chosen language, whole, and no word pushes a neighbour aside: the
// selection form with each record view open in turn, then each add form.
// The captions change the views' and forms' sizes, which fit them again.
// Pictures of every step lie in the test artifacts.
TEST_F(DatabaseRecords, captionsReadWholeInEveryLanguage)
{
    seed();
    loadProgramTables();
    buildWindow();
    // Written by hand; the tables are Windows-1252.
    const struct {
        const char* id;
        const char* words[3];
    } captions[] = {
        {"gDBAddSurgery",
            {"Add a new surgery", "Aggiungi un nuovo studio",
                "A\xF1"
                "adir una nueva cl\xEDnica"}},
        {"gDBAddDoctor",
            {"Add a new doctor", "Aggiungi un nuovo dottore",
                "A\xF1"
                "adir un nuevo doctor"}},
        {"gDBAddPatient",
            {"Add a new patient", "Aggiungi un nuovo paziente",
                "A\xF1"
                "adir un nuevo paciente"}},
        {"gDBSelect", {"Select patient", "Seleziona paziente", "Seleccionar paciente"}},
        {"gDBTbSelectData", {"View", "Visualizza", "Ver"}},
        {"gDBTbManagementData",
            {"Add", "Aggiungi",
                "A\xF1"
                "adir"}},
        {"gDBsLabelSurgery",
            {"Add a new surgery", "Aggiungi un nuovo studio",
                "A\xF1"
                "adir una nueva cl\xEDnica"}},
        {"gDBpLabelID", {"Patient ID", "Paziente ID", "Paciente ID"}},
        {"gDBViewSLabelAddress", {"Address", "Indirizzo", "Direcci\xF3n"}},
        {"gDBdLabelCity", {"City", "Citt\xE0", "Ciudad"}},
        {"gDBViewPLabelCountry", {"Country", "Nazione", "Pa\xEDs"}},
        {"gDBViewDLabelFirstName", {"Name", "Nome", "Nombre"}},
        {"gDBsLabelName", {"Name", "Nome", "Nombre"}},
        {"gDBpLabelSecondName", {"Surname", "Cognome", "Apellidos"}},
        {"gDBsLabelZip",
            {"Postcode", "CAP",
                "C\xF3"
                "digo postal"}},
        {"gDBViewDLabelSex", {"Sex", "Sesso", "Sexo"}},
        {"gDBpLabelSex", {"Sex", "Sesso", "Sexo"}},
        {"gDBdSexCombo", {"Male", "Maschio", "Hombre"}},
        {"gDBpLabelDateBirth", {"Date of birth", "Data di nascita", "Fecha de nacimiento"}},
        {"gDBViewDLabelDateBirth", {"Date of birth", "Data di nascita", "Fecha de nacimiento"}},
        {"gDBpLabelDay",
            {"Day", "Giorno",
                "D\xED"
                "a"}},
        {"gDBpLabelMonth", {"Month", "Mese", "Mes"}},
        {"gDBpLabelYear", {"Year", "Anno", "A\xF1o"}},
        {"gDBViewPLabelChartNumber", {"Chart number", "Numero di cartella", "N\xFAmero de historia"}},
        {"gDBselectDLabelAll", {"All doctors", "Tutti i dottori", "Todos los doctores"}},
        {"gDBselectPLabelAll", {"All patients", "Tutti i pazienti", "Todos los pacientes"}},
        {"gDBselectPadd",
            {"Add", "Aggiungi",
                "A\xF1"
                "adir"}},
        {"gDBselectDDelAll", {"Remove", "Rimuovi", "Eliminar"}},
        {"gDBInsert", {"Insert", "Inserisci", "Insertar"}},
        {"gDBClear", {"Clear", "Pulisci", "Limpiar"}},
    };
    const char* const modes[] = {"gDBSelect", "gDBAddSurgery", "gDBAddDoctor", "gDBAddPatient"};
    for (int language = 0; language < 3; ++language) {
        SCOPED_TRACE(language);
        settings.language = language;
        db->applyLanguage();
        std::vector<bool> seen(std::size(captions));
        // The selection form with one record view open, then each add form.
        for (int step = 0; step < 6; ++step) {
            const int mode = step < 3 ? 0 : step - 2;
            click(gui->getButton(modes[mode]));
            std::vector<widget*> forms{db->commandGroup, db->buttonBar, db->nextBar};
            if (mode == 0) {
                for (int kind = gwDB::SURGERY; kind <= gwDB::PATIENT; ++kind)
                    if (db->viewBoxes[kind]->isOpen() != (kind == step))
                        toggleView(kind);
                forms.push_back(db->selectPanel);
                forms.push_back(db->viewBoxes[step]->getBodyGroup());
            } else {
                forms.push_back(db->adds[mode - 1].container);
            }
            pumpFor(100);
            ASSERT_TRUE(settle());
            pt::Capture c;
            if (pt::captureScreen(screenLeft, screenTop, clientWidth, clientHeight, c))
                pt::writeArtifact(
                    c, "database", "captions-" + std::string(1, "eis"[language]) + "-" + std::to_string(step));
            for (std::size_t i = 0; i < std::size(captions); ++i) {
                widget* w = gui->getWidget(captions[i].id);
                ASSERT_NE(w, nullptr) << captions[i].id;
                if (!w->isVisible())
                    continue;
                seen[i] = true;
                EXPECT_EQ(shownWords(w), captions[i].words[language]) << captions[i].id << " in step " << step;
            }
            std::vector<std::string> faults;
            for (widget* form : forms)
                findCrowding(form, faults);
            EXPECT_EQ(faults, std::vector<std::string>()) << "step " << step;
            // An open record view fits all its rows: no arrows to scroll them.
            if (mode == 0) {
                EXPECT_FALSE(db->viewBoxes[step]->getBodyGroup()->isScrollbarOrArrowsVisible()) << "step " << step;
            }
        }
        for (std::size_t i = 0; i < std::size(captions); ++i)
            EXPECT_TRUE(seen[i]) << captions[i].id << " never shown";
    }
}

// The case form: the chosen patient's cases and the unassigned ones in two
// groups; a click previews both models, a drag changes the owner, a delete
// asks and removes the case folder, Next opens the chosen case.
TEST_F(DatabaseRecords, caseListGroupsPreviewsMovesAndDeletesCases)
{
    seed();
    const std::filesystem::path cases = sheet.getCaseFolder();
    writeCaseFile(cases / "CASE_1" / "case.xml", 1, 2, {"u1.m"}, {"l1.m"});
    std::ofstream(cases / "CASE_1" / "u1.m") << "upper";
    writeCaseFile(cases / "CASE_2" / "case.xml", 2, 2, {"u2.m"}, {"l2.m"});
    ASSERT_TRUE(store.addCase("CASE_1/case.xml", "P-001"));
    ASSERT_TRUE(store.addCase("CASE_1/case.xml", "P-002"));
    ASSERT_TRUE(store.addCase("CASE_2/case.xml", ""));
    ASSERT_TRUE(store.addCase("CASE_9/case.xml", ""));
    buildWindow(gwDB::CASE_MODE);
    gwCase& list = db->caseList;
    EXPECT_EQ(list.caseItems.size(), 4u);
    EXPECT_EQ(list.caseItems.count("P-001CASE_1/case.xml") + list.caseItems.count("P-002CASE_1/case.xml"), 2u);
    EXPECT_FLOAT_EQ(list.caseTree->getWidth(), list.treePanel->getWidth() - (2 * PREVIEW_TOOLBAR + 30));

    chooseChain();
    ASSERT_TRUE(list.caseToolbox->isVisible());
    EXPECT_EQ(list.patientGroup->getCaption(), "text 203 P-001");
    ASSERT_EQ(list.patientGroup->getChildItems().size(), 1u);
    ASSERT_EQ(list.unassignedGroup->getChildItems().size(), 2u);
    VYR::GUI::item* mine = list.patientGroup->getChildItems().front();
    // The patient's row finds the item made for it under its patient and file.
    EXPECT_EQ(mine, list.caseItems.at("P-001CASE_1/case.xml"));
    EXPECT_EQ(list.caseItems.size(), 4u);
    EXPECT_EQ(mine->getCaption().substr(0, 10), "C-00001 - ");
    VYR::GUI::item* unknown = list.caseItems.at("CASE_9/case.xml");
    EXPECT_EQ(unknown->getCaption(), "Case Unknown");
    EXPECT_EQ(unknown->getTextColorNormal(), VYR::CORE::color(255, 0, 0, 255));

    click(mine, 0.3f);
    ASSERT_TRUE(pumpUntil([&] { return !previewShown[0].empty(); }));
    EXPECT_EQ(previewShown[0], std::vector<std::string>{(cases / "CASE_1" / "u1.m").string()});
    EXPECT_EQ(previewShown[1], std::vector<std::string>{(cases / "CASE_1" / "l1.m").string()});
    EXPECT_TRUE(list.caseDelete->enabled.cV());

    // Drag the unassigned CASE_2 onto the patient's group.
    VYR::GUI::item* other = list.caseItems.at("CASE_2/case.xml");
    dragOnto(other, list.patientGroup);
    ASSERT_TRUE(pumpUntil([&] { return list.patientGroup->getChildItems().size() == 2; }));
    rowCollector owned(&store);
    ASSERT_TRUE(store.selectCasesOfPatient("P-001", owned.delegate()));
    EXPECT_EQ(owned.rows.size(), 2u);

    // Dropped back on the unassigned group, CASE_2 loses its patient in the
    // file and is listed there again (the drop re-keys its item whatever it
    // stored); then it goes to the patient once more.
    dragOnto(other, list.unassignedGroup);
    ASSERT_TRUE(pumpUntil([&] { return list.caseItems.count("CASE_2/case.xml") == 1; })) << "no drop";
    EXPECT_TRUE(list.unassignedGroup->isMyItemChild(other));
    EXPECT_FALSE(list.patientGroup->isMyItemChild(other));
    rowCollector unowned(&store);
    ASSERT_TRUE(store.selectCasesOfPatient("", unowned.delegate()));
    EXPECT_EQ(std::count_if(unowned.rows.begin(), unowned.rows.end(),
                  [](const dB::record& r) { return r[0].empty() && r[1] == "CASE_2/case.xml"; }),
        1);
    owned.rows.clear();
    ASSERT_TRUE(store.selectCasesOfPatient("P-001", owned.delegate()));
    EXPECT_EQ(owned.rows.size(), 1u);
    dragOnto(other, list.patientGroup);
    ASSERT_TRUE(pumpUntil([&] { return list.patientGroup->getChildItems().size() == 2; }));

    // Delete CASE_1: asked first, then its folder and row go.
    click(mine, 0.3f);
    boxes->expectMessageBox("text 206" + mine->getCaption(), plat::win::IDYES);
    click(list.caseDelete);
    EXPECT_EQ(boxes->pendingExpectations(), 0u);
    EXPECT_FALSE(std::filesystem::exists(cases / "CASE_1"));
    EXPECT_TRUE(std::filesystem::exists(cases / "CASE_2" / "case.xml"));
    rowCollector left(&store);
    ASSERT_TRUE(store.selectAllCases(left.delegate()));
    EXPECT_EQ(left.rows.size(), 2u);
    // Nothing stays chosen: no caption, nothing to delete, no models shown.
    EXPECT_EQ(list.caseCaption->getCaption(), "");
    EXPECT_FALSE(list.caseDelete->enabled.cV());
    EXPECT_TRUE(previewShown[0].empty());
    EXPECT_TRUE(previewShown[1].empty());

    // Next without a chosen case says so; with one it opens it.
    boxes->expectMessageBox("text 226", plat::win::IDOK);
    click(db->nextItem);
    EXPECT_EQ(boxes->pendingExpectations(), 0u);
    ASSERT_EQ(list.patientGroup->getChildItems().size(), 1u);
    click(list.patientGroup->getChildItems().front(), 0.3f);
    // A case the worksheet cannot open is reported, as a warning, and the
    // step stays.
    sheet.openResult = false;
    boxes->expectMessageBox("text 205", plat::win::IDOK);
    click(db->nextItem);
    EXPECT_EQ(boxes->pendingExpectations(), 0u);
    EXPECT_EQ(boxes->requests().back().flags & plat::win::MB_ICONMASK, plat::win::MB_ICONWARNING);
    EXPECT_EQ(states.currentState.cV(), gwDB::DATABASE_STATE);
    sheet.openResult = true;
    click(db->nextItem);
    ASSERT_EQ(sheet.openedCases.size(), 2u);
    EXPECT_EQ(sheet.openedCases[1].size(), 17u);
    EXPECT_EQ(sheet.openedCases[1][6], "P-001");
    EXPECT_EQ(sheet.openedCases[1][13], "CASE_2/case.xml");
    EXPECT_EQ(states.currentState.cV(), 0u);
}

// Next on a case outside the chosen patient's group, an unassigned one,
// opens it with the case alone: the records chosen are not the case's. The
// case list is cleared once the case opens: nothing stays chosen, no group
// is shown, no preview.
TEST_F(DatabaseRecords, nextOnACaseNotThePatientsPassesTheCaseAloneAndClearsTheList)
{
    seed();
    const std::filesystem::path cases = sheet.getCaseFolder();
    writeCaseFile(cases / "CASE_1" / "case.xml", 1, 2, {"u1.m"}, {"l1.m"});
    writeCaseFile(cases / "CASE_2" / "case.xml", 2, 2, {"u2.m"}, {"l2.m"});
    std::ofstream(cases / "CASE_2" / "u2.m") << "upper";
    ASSERT_TRUE(store.addCase("CASE_1/case.xml", "P-001"));
    ASSERT_TRUE(store.addCase("CASE_2/case.xml", ""));
    buildWindow(gwDB::CASE_MODE);
    gwCase& list = db->caseList;
    chooseChain();
    ASSERT_TRUE(pumpUntil([&] { return list.patientGroup->isVisible() && list.unassignedGroup->isVisible(); }));
    ASSERT_EQ(list.unassignedGroup->getChildItems().size(), 1u);
    VYR::GUI::item* unassigned = list.unassignedGroup->getChildItems().front();
    click(unassigned, 0.3f);
    ASSERT_TRUE(pumpUntil([&] { return list.getSelectedCase() == "CASE_2/case.xml" && !previewShown[0].empty(); }));
    EXPECT_FALSE(list.isCaseOfPatient());

    click(db->nextItem);
    ASSERT_TRUE(pumpUntil([&] { return sheet.openedCases.size() == 1; }));
    std::vector<std::string> expected(17);
    expected[13] = "CASE_2/case.xml";
    EXPECT_EQ(sheet.openedCases[0], expected);
    EXPECT_EQ(states.currentState.cV(), 0u);
    EXPECT_TRUE(list.caseTree->getSelectedItems().empty());
    EXPECT_EQ(list.getSelectedCase(), "");
    // The groups themselves are hidden, not only the window left behind.
    EXPECT_FALSE(list.patientGroup->visible.cV());
    EXPECT_FALSE(list.unassignedGroup->visible.cV());
    EXPECT_TRUE(previewShown[0].empty());
    EXPECT_TRUE(previewShown[1].empty());
}

// The previews stand side by side at the panel's right edge; the sort items
// reorder the cases inside both groups and leave the groups where they are;
// an empty patient id shows the unassigned cases alone.
TEST_F(DatabaseRecords, previewsSortItemsAndAnEmptyPatientId)
{
    seed();
    const std::filesystem::path cases = sheet.getCaseFolder();
    // Neither the order of the rows nor that of the folder names is the order
    // of the case numbers.
    for (int n : {3, 1, 2, 5, 4}) {
        const std::string name = "CASE_" + std::to_string(10 - n);
        writeCaseFile(cases / name / "case.xml", n, 2, {"u.m"}, {"l.m"});
        ASSERT_TRUE(store.addCase(name + "/case.xml", n <= 3 ? "P-001" : ""));
    }
    ASSERT_TRUE(store.addCase("MISSING/case.xml", ""));
    buildWindow(gwDB::CASE_MODE);
    gwCase& list = db->caseList;
    chooseChain();
    ASSERT_TRUE(list.caseToolbox->isVisible());

    // The second preview sits 5 pixels from the panel's right edge, the first
    // 10 pixels left of it, both centred in the panel's height.
    {
        const auto panel = list.treePanel->getAbsolutePos();
        const float right = panel.x + list.treePanel->getWidth(), middle = panel.y + list.treePanel->getHeight() / 2;
        VYR::GUI::widget* first = list.previews[0]->previewWidget();
        VYR::GUI::widget* second = list.previews[1]->previewWidget();
        EXPECT_FLOAT_EQ(second->getAbsolutePos().x + PREVIEW_TOOLBAR, right - 5);
        EXPECT_FLOAT_EQ(first->getAbsolutePos().x + PREVIEW_TOOLBAR, second->getAbsolutePos().x - 10);
        for (VYR::GUI::widget* w : {first, second}) {
            EXPECT_FLOAT_EQ(w->getWidth(), PREVIEW_TOOLBAR);
            EXPECT_FLOAT_EQ(w->getAbsolutePos().y + w->getHeight() / 2, middle);
        }
    }

    // The first characters of each case's caption, in the order of its group;
    // a case without a file reads "Case Unknown", after "C-0" bytewise.
    const auto heads = [](const VYR::GUI::item* group) {
        std::vector<std::string> out;
        for (const VYR::GUI::item* child : group->getChildItems())
            out.push_back(child->getCaption().substr(0, 7));
        return out;
    };
    using names = std::vector<std::string>;
    const names mineUp{"C-00001", "C-00002", "C-00003"}, othersUp{"C-00004", "C-00005", "Case Un"};
    const names mineDown(mineUp.rbegin(), mineUp.rend()), othersDown(othersUp.rbegin(), othersUp.rend());
    EXPECT_EQ(heads(list.patientGroup), mineUp);
    EXPECT_EQ(heads(list.unassignedGroup), othersUp);
    const float patientY = list.patientGroup->getAbsolutePos().y;
    const float unassignedY = list.unassignedGroup->getAbsolutePos().y;

    click(list.sortDescending);
    pumpFor(60);
    EXPECT_EQ(heads(list.patientGroup), mineDown);
    EXPECT_EQ(heads(list.unassignedGroup), othersDown);
    EXPECT_FLOAT_EQ(list.patientGroup->getAbsolutePos().y, patientY);
    EXPECT_FLOAT_EQ(list.unassignedGroup->getAbsolutePos().y, unassignedY);

    click(list.sortAscending);
    pumpFor(60);
    EXPECT_EQ(heads(list.patientGroup), mineUp);
    EXPECT_EQ(heads(list.unassignedGroup), othersUp);
    EXPECT_FLOAT_EQ(list.patientGroup->getAbsolutePos().y, patientY);
    EXPECT_FLOAT_EQ(list.unassignedGroup->getAbsolutePos().y, unassignedY);

    // Clearing the list for a new patient writes nothing on the console.
    std::string console;
    const auto previous = VYR::SYSTEM::setConsoleSink([&](std::string_view line) { console += line; });
    list.showCases("");
    VYR::SYSTEM::setConsoleSink(previous);
    EXPECT_EQ(console, "");
    pumpFor(60);
    EXPECT_FALSE(list.patientGroup->isVisible());
    EXPECT_TRUE(list.patientGroup->getChildItems().empty());
    EXPECT_TRUE(list.unassignedGroup->isVisible());
    EXPECT_EQ(heads(list.unassignedGroup), othersUp);
}

// Mesh names come from the case file: a folder part or an absolute path
// would make the preview read a file outside the case's folder.
TEST_F(DatabaseRecords, previewsReadOnlyPlainNamesInTheCaseFolder)
{
    seed();
    const std::filesystem::path cases = sheet.getCaseFolder();
    writeCaseFile(
        cases / "CASE_1" / "case.xml", 1, 2, {"../outside.m", "u1.m", "/etc/hostname"}, {"..", "sub/l1.m", "C:l1.m"});
    ASSERT_TRUE(store.addCase("CASE_1/case.xml", "P-001"));
    buildWindow(gwDB::CASE_MODE);
    chooseChain();
    gwCase& list = db->caseList;
    ASSERT_EQ(list.patientGroup->getChildItems().size(), 1u);
    click(list.patientGroup->getChildItems().front(), 0.3f);
    ASSERT_TRUE(pumpUntil([&] { return !previewShown[0].empty(); }));
    EXPECT_EQ(previewShown[0], std::vector<std::string>{(cases / "CASE_1" / "u1.m").string()});
    EXPECT_TRUE(previewShown[1].empty());
}

// With the program's own previews, clicking a case shows its two models
// beside the tree.
TEST_F(DatabaseRecords, previewsDrawTheChosenCasesModels)
{
    seed();
    const std::filesystem::path cases = sheet.getCaseFolder();
    writeCaseFile(cases / "CASE_1" / "case.xml", 1, 2, {"u.stl"}, {"l.stl"});
    ASSERT_TRUE(frame_testing::writeBoxStl((cases / "CASE_1" / "u.stl").string(), 10, 20, 20));
    ASSERT_TRUE(frame_testing::writeBoxStl((cases / "CASE_1" / "l.stl").string(), 20, 10, 10));
    ASSERT_TRUE(store.addCase("CASE_1/case.xml", "P-001"));
    realPreviews = true;
    buildWindow(gwDB::CASE_MODE);
    gwCase& list = db->caseList;
    auto* upper = dynamic_cast<gwPreview*>(list.previews[0]->previewWidget());
    auto* lower = dynamic_cast<gwPreview*>(list.previews[1]->previewWidget());
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_FLOAT_EQ(list.caseTree->getWidth(),
        list.treePanel->getWidth() - (upper->toolbar->getWidth() + lower->toolbar->getWidth() + 30));
    chooseChain();
    pumpFor(200);
    const auto area = [&](gwPreview* p) {
        const auto at = p->getAbsolutePos();
        pt::Capture c;
        EXPECT_TRUE(pt::captureScreen(screenLeft + static_cast<int>(at.x),
            screenTop + clientHeight - static_cast<int>(at.y + p->getHeight()), static_cast<int>(p->getWidth()),
            static_cast<int>(p->getHeight()), c));
        return c;
    };
    const pt::Capture before = area(upper);
    ASSERT_EQ(list.patientGroup->getChildItems().size(), 1u);
    click(list.patientGroup->getChildItems().front(), 30);
    if (!pumpUntil([&] { return upper->models.size() == 1 && lower->models.size() == 1; })) {
        pt::Capture c;
        if (pt::captureScreen(screenLeft, screenTop, clientWidth, clientHeight, c))
            pt::writeArtifact(c, "database", "previews");
        FAIL() << upper->models.size() << " " << lower->models.size() << " tree " << list.caseTree->getWidth()
               << " toolbar " << upper->toolbar->getWidth() << " selected " << list.getSelectedCase();
    }
    pumpFor(300);
    const pt::Capture after = area(upper);
    int changed = 0;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x)
            changed += before.rgb(x, y) != after.rgb(x, y);
    EXPECT_GT(changed, before.width * before.height / 50);

    // A toolbar woken by the mouse fades again when the language changes.
    pointAt(upper->items[gwPreview::SHADING_FLAT]);
    ASSERT_TRUE(pumpUntil([&] { return upper->items[0]->getIconColorNormal().a == 255; })) << "the toolbar stays faded";
    settings.language = 1;
    db->applyLanguage();
    for (VYR::GUI::item* it : upper->items)
        EXPECT_EQ(it->getIconColorNormal().a, 25);

    // Choosing a group clears both previews.
    click(list.unassignedGroup, 30);
    EXPECT_TRUE(pumpUntil([&] { return upper->models.empty() && lower->models.empty(); }));
}

} // namespace
