// The patient database: one SQLite file, "db.dat" in the data folder, with
// the surgeries, doctors and patients, the surgery-doctor and doctor-patient
// links and the saved cases registered to patients.
//
// dB is the program's only access to the file. Results come back through the
// record row: every row a query delivers is copied into it (column i into
// string i, at most 14 columns, NULL as ""), and a list query then fires the
// per-row delegate its caller gave, which reads the row from here. Values
// are always bound as statement parameters, never pasted into the text, so
// a name with an apostrophe or text that looks like SQL is stored as typed.
// Operations of more than one statement (links, deletes, new ids) run in one
// transaction: a failure leaves the file as it was.
//
// The store keeps its connection open between operations and creates the
// schema the first time it opens a file, so every owner can rely on the
// tables. Another program may hold the file locked: one user action (what
// the main thread does between two messages it takes) waits at most
// BUSY_TIMEOUT_MS for it in all, however many statements it runs; then its
// operations fail, onLocked tells the user once, and the next action tries
// again. A schema that could not be made for a lock is tried again too.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/system/delegate.h"
#include "engine/system/sharedPointer.h"

struct sqlite3;
struct sqlite3_stmt;
class applicationInterface;

class dB {
public:
    static constexpr std::size_t ROW_SIZE = 14;
    static constexpr const char* FILE_NAME = "db.dat";
    // Values of an insert, value 0 being the id.
    static constexpr std::size_t SURGERY_COLUMNS = 10;
    static constexpr std::size_t DOCTOR_COLUMNS = 13;
    static constexpr std::size_t PATIENT_COLUMNS = 14;
    // Milliseconds one user action waits, in all, for another program's lock.
    static constexpr int BUSY_TIMEOUT_MS = 2000;

    using rowDelegate = VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate>;
    using record = std::array<std::string, ROW_SIZE>;

    dB();
    virtual ~dB();
    dB(const dB&) = delete;
    dB& operator=(const dB&) = delete;

    // --- the file ---------------------------------------------------------------
    // The data folder (the application's settings, else the user's data
    // folder) joined with "db.dat".
    std::string filePath() const;
    // The connection to filePath(), opened on first use (the folder and a
    // 0600 file are created when missing, the schema once per file) and
    // reopened when the path changed; null when the file cannot be opened.
    sqlite3* open();
    // Closes the connection; the next operation opens it again.
    void close();
    // Runs the schema statements one by one, ignoring each failure (they fail
    // on a file that has the tables and columns already); false only when
    // the file cannot be opened.
    bool createSchema();

    // --- single records: the record row holds the record, or 14 empty
    // strings when no row has the id (still true) ----------------------------------
    bool selectSurgery(const std::string& sid);
    bool selectDoctor(const std::string& did);
    bool selectPatient(const std::string& pid);

    // --- lists: after each row is copied into the record row, delegate fires ----
    bool selectAllSurgeries(const rowDelegate& delegate);
    bool selectAllDoctors(const rowDelegate& delegate);
    bool selectAllPatients(const rowDelegate& delegate);
    // The doctors linked to sid (record columns first, then the link's), or
    // with notLinked the doctors not linked to it.
    bool selectDoctorsOfSurgery(const std::string& sid, bool notLinked, const rowDelegate& delegate);
    bool selectPatientsOfDoctor(const std::string& did, bool notLinked, const rowDelegate& delegate);
    // Case rows (PID at row[0], CID_FILENAME at row[1]) of pid; an empty pid
    // lists the cases no patient owns.
    bool selectCasesOfPatient(const std::string& pid, const rowDelegate& delegate);
    bool selectAllCases(const rowDelegate& delegate);

    // --- inserts and updates ----------------------------------------------------------
    // values in column order (10, 13, 14 of them); false on a wrong count or
    // an id that exists already.
    bool insertSurgery(const std::vector<std::string>& values);
    bool insertDoctor(const std::vector<std::string>& values);
    bool insertPatient(const std::vector<std::string>& values);
    // Every column but the id from the record row. An id without a row
    // changes nothing and is no failure.
    bool updateSurgery(const std::string& sid);
    bool updateDoctor(const std::string& did);
    bool updatePatient(const std::string& pid);

    // --- links ----------------------------------------------------------------------
    // False, nothing written, when either record is missing or the pair is
    // linked already.
    bool linkDoctor(const std::string& sid, const std::string& did);
    bool linkPatient(const std::string& did, const std::string& pid);
    bool unlinkDoctor(const std::string& did, const std::string& sid);
    bool unlinkPatient(const std::string& pid, const std::string& did);

    // --- deletes: the record and its links, all or nothing; a patient's cases
    // stay, owned by no patient ------------------------------------------------------
    bool deleteSurgery(const std::string& sid);
    bool deleteDoctor(const std::string& did);
    bool deletePatient(const std::string& pid);

    // --- case rows ----------------------------------------------------------------
    bool addCase(const std::string& fileName, const std::string& pid);
    bool assignCase(const std::string& fileName, const std::string& pid);
    bool unassignCase(const std::string& fileName);
    bool deleteCase(const std::string& fileName);

    // --- new ids: the row count plus one, then upwards to the first free id
    // ("S-001" .. "S-099", "S-100" .. "S-999", "S-1000" ..); false leaves id as
    // it was ---------------------------------------------------------------------------
    bool newSurgeryId(std::string& id);
    bool newDoctorId(std::string& id);
    bool newPatientId(std::string& id);
    // The id of number n with prefix letter ('S', 'D' or 'P').
    static std::string formatId(char letter, long long n);

    // --- members ------------------------------------------------------------------
    // Gives the data folder; set by the owner before the first operation.
    applicationInterface* application = nullptr;
    // Called once per user action whose operations failed because another
    // program held the file locked; the owner tells the user.
    std::function<void()> onLocked;
    // Result of the last COUNT statement: the number, -1 when the text was
    // not a number, 0 when no row came.
    int count = 0;
    record row;
    // The per-row delegate of each family of queries (the single-record
    // slots are cleared by their query and never fire).
    rowDelegate surgeryDelegate;
    rowDelegate surgeryListDelegate;
    rowDelegate doctorDelegate;
    rowDelegate doctorListDelegate;
    rowDelegate patientDelegate;
    rowDelegate patientListDelegate;
    rowDelegate caseListDelegate;

private:
    class statement;
    class transaction;

    // Prepares sql, binds values in order and steps through every row: each
    // row goes into the record row and, when slot is given and holds a
    // delegate, fires it. False when anything fails.
    bool run(const char* sql, const std::vector<std::string>& values, const rowDelegate* slot = nullptr);
    // A query whose rows fill the record row: the slot is set first, the row
    // emptied.
    bool query(const char* sql, const std::vector<std::string>& values, rowDelegate& slot, const rowDelegate& delegate);
    // A COUNT statement into count.
    bool runCount(const char* sql, const std::vector<std::string>& values);
    bool insert(const char* sql, const std::vector<std::string>& values, std::size_t columns);
    bool update(const char* sql, std::size_t columns, const std::string& id);
    bool link(const char* first, const char* second, const char* insertSql, const std::string& a, const std::string& b);
    bool newId(const char* countSql, const char* probeSql, char letter, std::string& id);
    bool runAll(const std::vector<const char*>& statements, const std::string& id);
    void copyRow(sqlite3_stmt* stmt);
    // Runs the schema statements; false when a lock stopped one.
    bool runSchema(sqlite3* db);
    // SQLite's busy handler: waits while the action's time lasts.
    static int waitForLock(void* self, int attempts);
    // Starts a new action's wait when the main thread took a message since.
    void beginAction();
    class operation;
    // Column 0 of a COUNT row into count.
    void readCount(sqlite3_stmt* stmt);

    sqlite3* connection = nullptr;
    std::string connectionPath;
    // The action being served (the main thread's message count), whether it
    // has waited for a lock, until when, and whether the user was told.
    std::uint64_t action = ~std::uint64_t(0);
    bool waiting = false;
    bool gaveUp = false;
    bool told = false;
    int depth = 0;
    std::chrono::steady_clock::time_point waitEnd;
};
