// The patient database at practice size: a real "db.dat" with 100
// surgeries, 1000 doctors (ten a surgery), 10 000 patients (D-001 has 2000
// of them, the rest five a doctor) and 20 000 saved cases (half owned by a
// patient, half by none). Times the database window's build with an item
// per record and its close, a reload of the record lists, choosing the
// doctor with 2000 patients, a patient's case list, and 1000 inserts with id
// generation after 500 low ids were freed; the store's list query and the
// inserts also against the statements' plain form (text built with the
// values, sqlite3_exec with a row callback, the file opened and closed per
// operation).
#include <benchmark/benchmark.h>

#include <sqlite3.h>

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

constexpr int SURGERIES = 100, DOCTORS = 1000, PATIENTS = 10000, CASES = 20000;

std::string id(char letter, int n) { return dB::formatId(letter, n); }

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
            const int doctor = p <= 2000 ? 1 : 2 + (p - 2001) / 8 % (DOCTORS - 1);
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
BENCHMARK(windowBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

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
BENCHMARK(windowClose)->Unit(benchmark::kMillisecond)->Iterations(3);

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
        db->caseList.showCases("P-00042");
}
BENCHMARK(patientCaseList)->Unit(benchmark::kMillisecond);

// --- the store against the statements' plain form ---------------------------------

// Opens, runs the text with a row callback, closes: one operation.
struct plainStore {
    int count = 0;
    std::vector<std::string> row = std::vector<std::string>(14);
    static int onRow(void* self, int columns, char** values, char**)
    {
        auto* s = static_cast<plainStore*>(self);
        for (int i = 0; i < columns && i < 14; ++i)
            s->row[i] = values[i] ? values[i] : "";
        return 0;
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
    sqlite3_exec(
        store.open(), "DELETE FROM PATIENTS WHERE PID < 'P-501' AND length(PID) = 5", nullptr, nullptr, nullptr);
}

void removeInserted()
{
    dB store;
    sqlite3_exec(store.open(), "DELETE FROM PATIENTS WHERE FIRST_NAME = 'Inserted'", nullptr, nullptr, nullptr);
}

void insertsWithIds(benchmark::State& state)
{
    freeLowPatientIds();
    for (auto _ : state) {
        dB store;
        for (int i = 0; i < state.range(0); ++i) {
            std::string pid;
            if (!store.newPatientId(pid)
                || !store.insertPatient({pid, "Inserted", "", "", "", "", "", "", "", "", "O'Brien", "M", "", ""}))
                state.SkipWithError("an insert failed");
        }
        state.PauseTiming();
        store.close();
        removeInserted();
        state.ResumeTiming();
    }
}
BENCHMARK(insertsWithIds)->Unit(benchmark::kMillisecond)->Arg(1000)->Iterations(1);

void insertsWithIdsPlain(benchmark::State& state)
{
    freeLowPatientIds();
    plainStore store;
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) {
            std::string pid;
            if (!store.newPatientId(pid)
                || !store.exec("INSERT INTO PATIENTS (PID, FIRST_NAME, ADDRESS, CITY, ZIP, COUNTRY, TEL, FAX, MAIL, "
                               "NOTE, SECOND_NAME, SEX, DATE_OF_BIRTH, CHART_NUMBER) VALUES ('"
                        + pid + "', 'Inserted', '', '', '', '', '', '', '', '', 'OBrien', 'M', '', '')",
                    nullptr))
                state.SkipWithError("an insert failed");
        }
        state.PauseTiming();
        removeInserted();
        state.ResumeTiming();
    }
}
// Every operation syncs the file twice over: 200 inserts stand for the 1000.
BENCHMARK(insertsWithIdsPlain)->Unit(benchmark::kMillisecond)->Arg(200)->Iterations(1);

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

void patientsOfDoctorPlain(benchmark::State& state)
{
    dataFile();
    plainStore store;
    for (auto _ : state) {
        store.exec("SELECT * FROM PATIENTS, DOCTORS_PATIENTS WHERE ( PATIENTS.PID = DOCTORS_PATIENTS.PID ) AND ( "
                   "DOCTORS_PATIENTS.DID = 'D-001' )",
            &plainStore::onRow);
        store.exec("SELECT * FROM PATIENTS WHERE PATIENTS.PID NOT IN ( SELECT PATIENTS.PID FROM PATIENTS, "
                   "DOCTORS_PATIENTS WHERE ( PATIENTS.PID = DOCTORS_PATIENTS.PID ) AND ( DOCTORS_PATIENTS.DID = "
                   "'D-001' ))",
            &plainStore::onRow);
    }
}
BENCHMARK(patientsOfDoctorPlain)->Unit(benchmark::kMillisecond);

} // namespace
