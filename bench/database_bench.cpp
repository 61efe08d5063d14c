// The patient database at practice size: a real "db.dat" with 100
// surgeries, 1000 doctors (ten a surgery), 10 000 patients (D-001 has 2000
// of them, the rest five a doctor) and 20 000 saved cases (half owned by a
// patient, half by none). Times the database window's build with an item
// per record and its close, a reload of the record lists, choosing the
// doctor with 2000 patients, a patient's case list, and 1000 inserts with id
// generation after 500 low ids were freed; the store's list query and the
// inserts also against the statements' plain form (text built with the
// values, sqlite3_exec with a row callback, the file opened and closed per
// operation). The plain form runs the same steps on the same values: the
// same id search (a count, then one probe per candidate) and the same row,
// quote included. Each insert row reports its time per insert
// ("per_insert"), as the plain form, which syncs the file twice an
// operation, makes 200 where the store makes 1000; both check the rows they
// left (the ids P-10001 on, every value read back), and the plain list query
// checks that it delivers the store's rows. Sanitizer builds, where the
// benchmarks run once to show that they work, use a twentieth of every count.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/cases/dB.h"
#include "app/cases/gwDB.h"
#include "bench/guiBenchSupport.h"
#include "engine/gui/widgets/combobox.h"
#include "engine/gui/widgets/item.h"
#include "platform/fs/folders.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(PLENVUE_SANITIZED_LIBRARIES)
constexpr int SCALE = 20;
#else
constexpr int SCALE = 1;
#endif
constexpr int SURGERIES = 100 / SCALE, DOCTORS = 1000 / SCALE, PATIENTS = 10000 / SCALE, CASES = 20000 / SCALE;
// The patients of D-001, the low ids freed before the inserts, the inserts
// of the store and of the plain form.
constexpr int FIRST_DOCTOR_PATIENTS = 2000 / SCALE, FREED_IDS = 500 / SCALE, INSERTS = 1000 / SCALE,
              PLAIN_INSERTS = 200 / SCALE;
constexpr int WINDOW_BUILDS = SCALE == 1 ? 3 : 1;

std::string id(char letter, int n) { return dB::formatId(letter, n); }

// Collects the record rows a query of the store delivers.
struct rowList {
    explicit rowList(dB* store) : store(store) { }
    void onRow() { rows.emplace_back(store->row.begin(), store->row.end()); }
    dB::rowDelegate delegate() { return dB::rowDelegate(VYR::SYSTEM::delegate::fromMethod<&rowList::onRow>(this)); }
    dB* store;
    std::vector<std::vector<std::string>> rows;
};

// The data folder of this run, filled once.
const std::string& dataFile()
{
    static const std::string path = [] {
        const auto dir = std::filesystem::temp_directory_path() / ("plenvue-db-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
        dB store;
        store.createSchema();
        sqlite3* db = store.open();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        const auto run = [&](const std::string& sql) { sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); };
        for (int s = 1; s <= SURGERIES; ++s)
            run("INSERT INTO SURGERIES VALUES ('" + id('S', s) + "', 'Surgery " + std::to_string(s)
                + "', 'Street', 'City', '1000', 'Italy', '1', '2', 'm@x', '')");
        for (int d = 1; d <= DOCTORS; ++d) {
            run("INSERT INTO DOCTORS VALUES ('" + id('D', d)
                + "', 'First', 'Street', 'City', '1000', 'Italy', '1', '2', " + "'m@x', '', 'Second" + std::to_string(d)
                + "', 'M', '1970-01-01')");
            run("INSERT INTO SURGERIES_DOCTORS VALUES ('" + id('S', (d - 1) / 10 + 1) + "', '" + id('D', d) + "')");
        }
        for (int p = 1; p <= PATIENTS; ++p) {
            run("INSERT INTO PATIENTS VALUES ('" + id('P', p)
                + "', 'Name', 'Street', 'City', '1000', 'Italy', '1', '2', " + "'m@x', '', 'Surname" + std::to_string(p)
                + "', 'F', '1980-02-03', '" + std::to_string(p) + "')");
            const int doctor = p <= FIRST_DOCTOR_PATIENTS ? 1 : 2 + (p - FIRST_DOCTOR_PATIENTS - 1) / 8 % (DOCTORS - 1);
            run("INSERT INTO DOCTORS_PATIENTS VALUES ('" + id('D', doctor) + "', '" + id('P', p) + "')");
        }
        for (int c = 1; c <= CASES; ++c)
            run("INSERT INTO PATIENTS_ORTHO_CASES VALUES ('" + (c % 2 ? id('P', (c / 2) % PATIENTS + 1) : std::string())
                + "', 'CASE_" + std::to_string(c) + "/case.xml')");
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        return store.filePath();
    }();
    return path;
}

// --- the window -------------------------------------------------------------------

struct windowHost {
    windowHost()
    {
        dataFile();
        made = std::make_unique<gwDB>(host.win.get());
        db = made.get();
    }
    bool build()
    {
        if (!host.gui->addWidget("gwDB", std::move(made), nullptr))
            return false;
        db->setRect2D(0, 0, 1600, 1000);
        return db->initScene();
    }
    void close()
    {
        host.gui->erase(db->getId());
        db = nullptr;
    }
    gui_bench::guiWindow host;
    std::unique_ptr<gwDB> made;
    gwDB* db = nullptr;
};

void windowBuild(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<windowHost>();
        state.ResumeTiming();
        if (!w->build())
            state.SkipWithError("the window did not build");
        state.PauseTiming();
        w->close();
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(windowBuild)->Unit(benchmark::kMillisecond)->Iterations(WINDOW_BUILDS);

void windowClose(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<windowHost>();
        if (!w->build())
            state.SkipWithError("the window did not build");
        state.ResumeTiming();
        w->close();
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(windowClose)->Unit(benchmark::kMillisecond)->Iterations(WINDOW_BUILDS);

windowHost& builtWindow()
{
    static windowHost* w = [] {
        auto* made = new windowHost;
        made->build();
        made->db->reloadSelectionLists(-1, -1, -1);
        return made;
    }();
    return *w;
}

void reloadSelectionLists(benchmark::State& state)
{
    gwDB* db = builtWindow().db;
    for (auto _ : state)
        db->reloadSelectionLists(-1, -1, -1);
}
BENCHMARK(reloadSelectionLists)->Unit(benchmark::kMillisecond);

void chooseDoctorWith2000Patients(benchmark::State& state)
{
    gwDB* db = builtWindow().db;
    db->reloadSelectionLists(0, -1, -1);
    int index = -1;
    for (int i = 0; i < db->doctorList->getWidgetsCount(); ++i)
        if (db->doctorList->getWidget(i)->getUserString() == "D-001")
            index = i;
    if (index < 0)
        state.SkipWithError("D-001 is not listed");
    for (auto _ : state) {
        db->doctorList->setItemSelect(-1, false);
        db->doctorList->setItemSelect(index, true);
    }
    state.counters["linked"] = db->patientList->getWidgetsCount();
}
BENCHMARK(chooseDoctorWith2000Patients)->Unit(benchmark::kMillisecond);

void patientCaseList(benchmark::State& state)
{
    gwDB* db = builtWindow().db;
    for (auto _ : state)
        db->caseList.showCases(id('P', 42));
}
BENCHMARK(patientCaseList)->Unit(benchmark::kMillisecond);

// --- the store against the statements' plain form ---------------------------------

// Opens, runs the text with a row callback, closes: one operation.
struct plainStore {
    int count = 0;
    std::vector<std::string> row = std::vector<std::string>(14);
    // The ids of the rows delivered since the last clear.
    std::vector<std::string> ids;
    static int onRow(void* self, int columns, char** values, char**)
    {
        auto* s = static_cast<plainStore*>(self);
        for (int i = 0; i < columns && i < 14; ++i)
            s->row[i] = values[i] ? values[i] : "";
        s->ids.push_back(s->row[0]);
        return 0;
    }
    // A value as an SQL literal: quoted, inner quotes doubled.
    static std::string literal(const std::string& v)
    {
        std::string out = "'";
        for (char c : v) {
            out += c;
            if (c == '\'')
                out += c;
        }
        return out + "'";
    }
    static int onCount(void* self, int columns, char** values, char**)
    {
        if (columns > 0 && values[0])
            static_cast<plainStore*>(self)->count = std::atoi(values[0]);
        return 0;
    }
    bool exec(const std::string& sql, int (*callback)(void*, int, char**, char**))
    {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(dataFile().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
            != SQLITE_OK) {
            sqlite3_close(db);
            return false;
        }
        const bool ok = sqlite3_exec(db, sql.c_str(), callback, this, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }
    bool newPatientId(std::string& out)
    {
        count = 0;
        if (!exec("SELECT COUNT(*) FROM PATIENTS", &onCount))
            return false;
        for (int n = count + 1;; ++n) {
            count = 0;
            const std::string candidate = id('P', n);
            if (!exec("SELECT COUNT(*) FROM PATIENTS WHERE PATIENTS.PID='" + candidate + "'", &onCount))
                return false;
            if (count == 0) {
                out = candidate;
                return true;
            }
        }
    }
};

void freeLowPatientIds()
{
    dataFile();
    dB store;
    const std::string sql = "DELETE FROM PATIENTS WHERE PID < '" + id('P', FREED_IDS + 1) + "' AND length(PID) = 5";
    sqlite3_exec(store.open(), sql.c_str(), nullptr, nullptr, nullptr);
}

void removeInserted()
{
    dB store;
    sqlite3_exec(store.open(), "DELETE FROM PATIENTS WHERE FIRST_NAME = 'Inserted'", nullptr, nullptr, nullptr);
}

// The row both forms insert, under the id they generate.
std::vector<std::string> insertedRow(const std::string& pid)
{
    return {pid, "Inserted", "", "", "", "", "", "", "", "", "O'Brien", "M", "", ""};
}

// Whether the rows inserted are the n expected ones: the ids after the
// highest one taken (the low free ids lie below the row count the search
// starts from), each row's values as given.
bool insertedRowsAreRight(int n)
{
    dB store;
    rowList rows(&store);
    if (!store.selectAllPatients(rows.delegate()))
        return false;
    std::vector<std::vector<std::string>> inserted;
    for (const auto& r : rows.rows)
        if (r[1] == "Inserted")
            inserted.push_back(r);
    if (inserted.size() != static_cast<size_t>(n))
        return false;
    std::sort(inserted.begin(), inserted.end());
    for (int i = 0; i < n; ++i)
        if (inserted[i] != insertedRow(id('P', PATIENTS + 1 + i)))
            return false;
    return true;
}

// Time per insert, id search included, in real time: the file's syncs are
// part of it.
void countInserts(benchmark::State& state)
{
    const double inserts = static_cast<double>(state.iterations() * state.range(0));
    state.SetItemsProcessed(static_cast<int64_t>(inserts));
    state.counters["per_insert"]
        = benchmark::Counter(inserts, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void insertsWithIds(benchmark::State& state)
{
    freeLowPatientIds();
    removeInserted();
    for (auto _ : state) {
        dB store;
        for (int i = 0; i < state.range(0); ++i) {
            std::string pid;
            if (!store.newPatientId(pid) || !store.insertPatient(insertedRow(pid)))
                return state.SkipWithError("an insert failed");
        }
        state.PauseTiming();
        store.close();
        if (!insertedRowsAreRight(static_cast<int>(state.range(0))))
            return state.SkipWithError("the inserted rows are not the expected ones");
        removeInserted();
        state.ResumeTiming();
    }
    countInserts(state);
}
BENCHMARK(insertsWithIds)->Unit(benchmark::kMillisecond)->Arg(INSERTS)->Iterations(1)->UseRealTime();

void insertsWithIdsPlain(benchmark::State& state)
{
    freeLowPatientIds();
    removeInserted();
    plainStore store;
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) {
            std::string pid;
            if (!store.newPatientId(pid))
                return state.SkipWithError("no id");
            std::string values;
            for (const std::string& v : insertedRow(pid))
                values += (values.empty() ? "" : ", ") + plainStore::literal(v);
            if (!store.exec("INSERT INTO PATIENTS (PID, FIRST_NAME, ADDRESS, CITY, ZIP, COUNTRY, TEL, FAX, MAIL, "
                            "NOTE, SECOND_NAME, SEX, DATE_OF_BIRTH, CHART_NUMBER) VALUES ("
                        + values + ")",
                    nullptr))
                return state.SkipWithError("an insert failed");
        }
        state.PauseTiming();
        if (!insertedRowsAreRight(static_cast<int>(state.range(0))))
            return state.SkipWithError("the inserted rows are not the expected ones");
        removeInserted();
        state.ResumeTiming();
    }
    countInserts(state);
}
// Every operation syncs the file twice over: fewer inserts, compared per insert.
BENCHMARK(insertsWithIdsPlain)->Unit(benchmark::kMillisecond)->Arg(PLAIN_INSERTS)->Iterations(1)->UseRealTime();

struct rowCount {
    int rows = 0;
    void onRow() { ++rows; }
};

void patientsOfDoctor(benchmark::State& state)
{
    dataFile();
    dB store;
    rowCount count;
    const dB::rowDelegate each(VYR::SYSTEM::delegate::fromMethod<&rowCount::onRow>(&count));
    for (auto _ : state) {
        store.selectPatientsOfDoctor("D-001", false, each);
        store.selectPatientsOfDoctor("D-001", true, each);
    }
    state.counters["rows"] = count.rows / static_cast<double>(state.iterations());
}
BENCHMARK(patientsOfDoctor)->Unit(benchmark::kMillisecond);

// The ids the store's two queries deliver.
std::vector<std::string> storePatientsOfDoctor()
{
    dB store;
    rowList rows(&store);
    store.selectPatientsOfDoctor("D-001", false, rows.delegate());
    store.selectPatientsOfDoctor("D-001", true, rows.delegate());
    std::vector<std::string> ids;
    for (const auto& r : rows.rows)
        ids.push_back(r[0]);
    return ids;
}

void patientsOfDoctorPlain(benchmark::State& state)
{
    dataFile();
    plainStore store;
    for (auto _ : state) {
        store.ids.clear();
        store.exec("SELECT * FROM PATIENTS, DOCTORS_PATIENTS WHERE ( PATIENTS.PID = DOCTORS_PATIENTS.PID ) AND ( "
                   "DOCTORS_PATIENTS.DID = 'D-001' )",
            &plainStore::onRow);
        store.exec("SELECT * FROM PATIENTS WHERE PATIENTS.PID NOT IN ( SELECT PATIENTS.PID FROM PATIENTS, "
                   "DOCTORS_PATIENTS WHERE ( PATIENTS.PID = DOCTORS_PATIENTS.PID ) AND ( DOCTORS_PATIENTS.DID = "
                   "'D-001' ))",
            &plainStore::onRow);
    }
    state.counters["rows"] = static_cast<double>(store.ids.size());
    std::vector<std::string> plain = store.ids, ours = storePatientsOfDoctor();
    std::sort(plain.begin(), plain.end());
    std::sort(ours.begin(), ours.end());
    if (plain != ours)
        state.SkipWithError("the plain queries deliver other rows than the store");
}
BENCHMARK(patientsOfDoctorPlain)->Unit(benchmark::kMillisecond);

} // namespace
