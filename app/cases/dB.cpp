/*
 * Keeps surgeries, doctors, patients, their links and case registrations in an SQLite file. Public
 * calls end in run, runCount or a transaction around several of them, and each fetches the
 * connection through open, which connects and makes the schema when needed. Rows travel through
 * the shared members row and count, so a result has to be read before the next statement
 * overwrites it. The operation, transaction and statement scopes nest in that order: statements
 * are finalized first, then the transaction ends, and only then may the user hear about a lock.
 * The time spent waiting for locks is shared by all statements of one user action.
 */
#include "app/cases/dB.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "platform/fs/files.h"
#include "platform/fs/folders.h"
#include "platform/fs/writes.h"
#include "platform/window/window.h"

namespace {

// The schema, statement by statement. The ALTER statements give a file whose
// DOCTORS or PATIENTS table ends early the columns a new file has, in the
// same positions; on a complete file they fail, which is expected.
const char* const SCHEMA[] = {
    "CREATE TABLE SURGERIES (SID char(16), NAME char(64), ADDRESS char(128), CITY char(64), ZIP char(16), COUNTRY "
    "char(64), TEL char(32), FAX char(32), MAIL char(128), NOTE char(1024), PRIMARY KEY (SID) )",
    "CREATE TABLE DOCTORS (DID char(16), FIRST_NAME char(64), ADDRESS char(128), CITY char(64), ZIP char(16), COUNTRY "
    "char(64), TEL char(32), FAX char(32), MAIL char(128), NOTE char(1024), SECOND_NAME char(64), SEX char(1), "
    "DATE_OF_BIRTH DATE,  PRIMARY KEY (DID) )",
    "CREATE TABLE PATIENTS (PID char(16), FIRST_NAME char(64), ADDRESS char(128), CITY char(64), ZIP char(16), COUNTRY "
    "char(64), TEL char(32), FAX char(32), MAIL char(128), NOTE char(1024), SECOND_NAME char(64), SEX char(1), "
    "DATE_OF_BIRTH DATE, CHART_NUMBER char(64), PRIMARY KEY (PID) )",
    "CREATE TABLE SURGERIES_DOCTORS (SID char(16), DID char(16), PRIMARY KEY (SID, DID) )",
    "CREATE TABLE DOCTORS_PATIENTS (DID char(16), PID char(16), PRIMARY KEY (DID, PID) )",
    "CREATE TABLE PATIENTS_ORTHO_CASES (PID char(16), CID_FILENAME char(1024), PRIMARY KEY (PID, CID_FILENAME) )",
    "CREATE TABLE PATIENTS_CAD_CASES (PID char(16), CID_FILENAME char(1024), PRIMARY KEY (PID, CID_FILENAME) )",
    "ALTER TABLE DOCTORS ADD SEX char(1)",
    "ALTER TABLE DOCTORS ADD DATE_OF_BIRTH DATE",
    "ALTER TABLE PATIENTS ADD SEX char(1)",
    "ALTER TABLE PATIENTS ADD DATE_OF_BIRTH DATE",
    "ALTER TABLE PATIENTS ADD CHART_NUMBER char(64)",
};

// The column 0 text of a COUNT row: a decimal number followed by nothing but
// white space, else -1.
int parseCount(const char* text)
{
    // sqlite3_column_text gives null for an SQL NULL, which counts as not a number.
    if (!text)
        return -1;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise be taken for this call's.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE)
        return -1;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r' || *end == '\f' || *end == '\v')
        ++end;
    // long may be wider than int, so the range is checked before the cast. "12 " gives 12, while
    // "12a" and "2147483648" give -1.
    if (*end != '\0' || value < -2147483647L - 1 || value > 2147483647L)
        return -1;
    return static_cast<int>(value);
}

} // namespace

// A prepared statement, finalized when it goes out of scope.
class dB::statement {
public:
    statement(sqlite3* connection, const char* sql)
    {
        // After a failure the handle is null and the object tests false; callers check that before
        // they bind.
        if (sqlite3_prepare_v2(connection, sql, -1, &handle, nullptr) != SQLITE_OK) {
            sqlite3_finalize(handle);
            handle = nullptr;
        }
    }
    ~statement() { sqlite3_finalize(handle); }
    // Two copies would finalize the same handle twice.
    statement(const statement&) = delete;
    statement& operator=(const statement&) = delete;

    explicit operator bool() const { return handle != nullptr; }
    sqlite3_stmt* get() const { return handle; }

    // Clears earlier bindings and binds values in order.
    bool bind(const std::vector<std::string>& values)
    {
        // A statement that has been stepped must be reset before SQLite accepts new bindings, and
        // a reset alone keeps the old values. newId relies on this to use one probe for many ids.
        sqlite3_reset(handle);
        sqlite3_clear_bindings(handle);
        // SQLite treats an unbound parameter as NULL, so a short list would go through unnoticed
        // without this check.
        if (static_cast<int>(values.size()) != sqlite3_bind_parameter_count(handle))
            return false;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Parameters are numbered from 1. SQLITE_TRANSIENT makes SQLite copy the text, which
            // newId needs: the temporary vector it binds is gone before the probe is stepped.
            if (sqlite3_bind_text(handle, static_cast<int>(i + 1), values[i].data(), static_cast<int>(values[i].size()),
                    SQLITE_TRANSIENT)
                != SQLITE_OK)
                return false;
        }
        return true;
    }

    // Steps through every row, handing each to onRow; false when a step
    // fails.
    template <class F> bool stepAll(F onRow)
    {
        for (;;) {
            // A statement that returns no rows, such as an INSERT, does its whole work in the
            // first step and reports SQLITE_DONE at once.
            const int result = sqlite3_step(handle);
            if (result == SQLITE_DONE)
                return true;
            if (result != SQLITE_ROW)
                return false;
            onRow(handle);
        }
    }

private:
    sqlite3_stmt* handle = nullptr;
};

// BEGIN IMMEDIATE on construction; rolled back unless committed.
class dB::transaction {
public:
    explicit transaction(sqlite3* connection) : connection(connection)
    {
        // IMMEDIATE takes the write lock here, so waiting for another program happens before the
        // first statement rather than halfway through. SQLite refuses a BEGIN inside an open
        // transaction; active then stays false and the destructor leaves the outer transaction
        // alone.
        active = sqlite3_exec(connection, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~transaction()
    {
        if (active)
            sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    transaction(const transaction&) = delete;
    transaction& operator=(const transaction&) = delete;

    bool started() const { return active; }
    bool commit()
    {
        // After a failed COMMIT active stays true, so the destructor rolls the changes back.
        if (!active || sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        active = false;
        return true;
    }

private:
    sqlite3* connection;
    bool active = false;
};

// One public operation, however deeply nested: when the outermost one ends
// (its statements finalized, its transaction ended) after a lock made it
// give up, the owner is told, once per action. The end of the process waits
// for an operation under way, so that a change the user made is kept.
class dB::operation {
public:
    explicit operation(dB& store) : store(store)
    {
        // Public calls nest, for example linkDoctor over runCount and run; the depth tells the
        // destructor which operation is the outermost.
        ++store.depth;
        writing.emplace();
    }
    ~operation()
    {
        // Ended by hand before onLocked runs, so the end of the process is not held up by whatever
        // the callback does. The member is optional to make this early end possible.
        writing.reset();
        if (--store.depth == 0 && store.gaveUp && !store.told) {
            // Set before the call, so that an operation started from onLocked within the same
            // action does not call it again.
            store.told = true;
            if (store.onLocked)
                store.onLocked();
        }
    }
    operation(const operation&) = delete;
    operation& operator=(const operation&) = delete;

private:
    dB& store;
    std::optional<plat::fs::writeInProgress> writing;
};

dB::dB() = default;

dB::~dB() { close(); }

std::string dB::filePath() const
{
    std::string folder;
    // The folder in the settings wins over the platform's. With neither, the path is empty, and
    // open takes that as a failure.
    if (application && application->settings)
        folder = application->settings->dataFolder;
    if (folder.empty())
        folder = plat::fs::dataFolder();
    if (folder.empty())
        return {};
    return (std::filesystem::path(folder) / FILE_NAME).string();
}

void dB::beginAction()
{
    const std::uint64_t taken = plat::window::messagesTaken();
    // The same message count means the same user action: the deadline, the giving up and the
    // notice already shown all stay in force. The initial value of action is the largest 64-bit
    // number, so the first call starts a fresh action.
    if (taken == action)
        return;
    action = taken;
    // waitEnd needs no reset, since waitForLock sets it anew whenever waiting is false.
    waiting = false;
    gaveUp = false;
    told = false;
}

// SQLite calls this each time a lock stands in the way: a nonzero result makes it try again, zero
// makes the statement fail with SQLITE_BUSY. The attempt number goes unused because the limit is a
// time shared by the whole action. If the first wait starts at 0 ms, a statement blocked at 1500
// ms has 500 ms left, and one blocked after 2000 ms fails at once.
int dB::waitForLock(void* self, int)
{
    dB& store = *static_cast<dB*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (!store.waiting) {
        store.waiting = true;
        store.waitEnd = now + std::chrono::milliseconds(BUSY_TIMEOUT_MS);
    }
    if (now >= store.waitEnd) {
        store.gaveUp = true;
        return 0;
    }
    // Sleeps 10 ms, or less when the deadline is nearer. The difference is positive here because
    // of the test above.
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(store.waitEnd - now, std::chrono::milliseconds(10)));
    return 1;
}

sqlite3* dB::open()
{
    beginAction();
    // Worked out on every call, so a changed data folder is noticed by the next operation, which
    // then closes the old file and opens the new one.
    const std::string path = filePath();
    if (connection && path == connectionPath)
        return connection;
    close();
    if (path.empty())
        return nullptr;
    // The folder and a private file, before SQLite creates one with the
    // default mode.
    std::error_code error;
    // Errors here and from createExclusiveFile are not examined; if the file cannot be used,
    // sqlite3_open_v2 reports it. SQLite takes an empty file for a new database.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (!plat::fs::pathExists(path))
        plat::fs::createExclusiveFile(path);
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed all
        // the same.
        sqlite3_close(handle);
        return nullptr;
    }
    // Installed before the schema runs, so those statements wait for a lock too. SQLite keeps the
    // pointer to this object, which therefore must stay in place while the connection is open:
    // copying is deleted and the destructor closes.
    sqlite3_busy_handler(handle, &dB::waitForLock, this);
    connection = handle;
    connectionPath = path;
    // Tables a lock kept from being made are tried again by the next action.
    if (!runSchema(connection)) {
        // Dropping the connection makes the next open start over, schema included; a kept one
        // would be returned early without its tables.
        close();
        return nullptr;
    }
    return connection;
}

void dB::close()
{
    // The v2 form puts the real close off until the last statement is finalized, so a close from
    // within a row delegate does not pull the connection from under the running query.
    if (connection)
        sqlite3_close_v2(connection);
    connection = nullptr;
    connectionPath.clear();
}

bool dB::runSchema(sqlite3* db)
{
    for (const char* sql : SCHEMA) {
        const int result = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        // Only a lock ends the run. Other errors are passed over, because "table exists" and
        // "duplicate column" are the normal answers on a finished file.
        if (result == SQLITE_BUSY || result == SQLITE_LOCKED)
            return false;
    }
    return true;
}

bool dB::createSchema()
{
    operation scope(*this);
    sqlite3* db = open();
    if (!db)
        return false;
    // open has run the schema already if it had to connect; this run covers a connection that was
    // open before. A lock met here does not change the result.
    runSchema(db);
    return true;
}

void dB::copyRow(sqlite3_stmt* stmt)
{
    const int columns = sqlite3_column_count(stmt);
    // Linked lists return more columns than the row holds: a doctor's 13 plus SID and DID make 15,
    // so SID lands in row[13] and DID is dropped. For a patient's 14 plus 2, both link columns are
    // dropped.
    for (int i = 0; i < columns && i < static_cast<int>(ROW_SIZE); ++i) {
        // The text is fetched before its length, because this call may convert the value and
        // sqlite3_column_bytes then reports the size of the converted text. Passing the length
        // keeps embedded zero bytes.
        const unsigned char* text = sqlite3_column_text(stmt, i);
        if (text)
            row[i].assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
        else
            row[i].clear();
    }
}

bool dB::run(const char* sql, const std::vector<std::string>& values, const rowDelegate* slot)
{
    // Declared first and so destroyed last: the statement below is finalized before onLocked can
    // run.
    operation scope(*this);
    sqlite3* db = open();
    if (!db)
        return false;
    statement stmt(db, sql);
    // The checks run from left to right, so a statement that failed to prepare is never bound or
    // stepped. A delegate may start another query from here, but that overwrites row, so it should
    // take what it needs first. The outer query copies its next row afresh.
    return stmt && stmt.bind(values) && stmt.stepAll([&](sqlite3_stmt* s) {
        copyRow(s);
        if (slot && slot->get())
            (*slot)->invoke();
    });
}

bool dB::query(const char* sql, const std::vector<std::string>& values, rowDelegate& slot, const rowDelegate& delegate)
{
    // The single-record selects pass an empty delegate, which clears their slot and makes run fire
    // nothing.
    slot = delegate;
    // Emptied before the query, so an id without a record leaves 14 empty strings instead of the
    // previous record.
    for (std::string& s : row)
        s.clear();
    // The slot may be replaced by a nested query of the delegate: fire the
    // one this query was given.
    const rowDelegate fire = delegate;
    return run(sql, values, &fire);
}

bool dB::runCount(const char* sql, const std::vector<std::string>& values)
{
    operation scope(*this);
    sqlite3* db = open();
    if (!db)
        return false;
    // Zero stands if no row arrives or the statement fails, so callers have to look at the return
    // value before they trust count.
    count = 0;
    statement stmt(db, sql);
    return stmt && stmt.bind(values) && stmt.stepAll([this](sqlite3_stmt* s) { readCount(s); });
}

void dB::readCount(sqlite3_stmt* stmt)
{
    if (sqlite3_column_count(stmt) > 0)
        count = parseCount(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
}

// --- single records and lists ---------------------------------------------------

bool dB::selectSurgery(const std::string& sid)
{
    return query("SELECT * FROM SURGERIES WHERE ( SURGERIES.SID = ? )", {sid}, surgeryDelegate, rowDelegate());
}

bool dB::selectDoctor(const std::string& did)
{
    return query("SELECT * FROM DOCTORS WHERE ( DOCTORS.DID = ? )", {did}, doctorDelegate, rowDelegate());
}

bool dB::selectPatient(const std::string& pid)
{
    return query("SELECT * FROM PATIENTS WHERE ( PATIENTS.PID = ? )", {pid}, patientDelegate, rowDelegate());
}

bool dB::selectAllSurgeries(const rowDelegate& delegate)
{
    return query("SELECT * FROM SURGERIES", {}, surgeryListDelegate, delegate);
}

bool dB::selectAllDoctors(const rowDelegate& delegate)
{
    return query("SELECT * FROM DOCTORS", {}, doctorListDelegate, delegate);
}

bool dB::selectAllPatients(const rowDelegate& delegate)
{
    return query("SELECT * FROM PATIENTS", {}, patientListDelegate, delegate);
}

bool dB::selectDoctorsOfSurgery(const std::string& sid, bool notLinked, const rowDelegate& delegate)
{
    // The inner join keeps NULL ids out of the subselect; a single NULL in the list would make NOT
    // IN reject every doctor.
    if (notLinked)
        return query(
            "SELECT * FROM DOCTORS WHERE DOCTORS.DID NOT IN ( SELECT DOCTORS.DID FROM DOCTORS, "
            "SURGERIES_DOCTORS WHERE ( DOCTORS.DID = SURGERIES_DOCTORS.DID ) AND ( SURGERIES_DOCTORS.SID = ? ))",
            {sid}, doctorListDelegate, delegate);
    return query("SELECT * FROM DOCTORS, SURGERIES_DOCTORS WHERE ( DOCTORS.DID = SURGERIES_DOCTORS.DID ) AND ( "
                 "SURGERIES_DOCTORS.SID = ? )",
        {sid}, doctorListDelegate, delegate);
}

bool dB::selectPatientsOfDoctor(const std::string& did, bool notLinked, const rowDelegate& delegate)
{
    if (notLinked)
        return query("SELECT * FROM PATIENTS WHERE PATIENTS.PID NOT IN ( SELECT PATIENTS.PID FROM PATIENTS, "
                     "DOCTORS_PATIENTS WHERE ( PATIENTS.PID = DOCTORS_PATIENTS.PID ) AND ( DOCTORS_PATIENTS.DID = ? ))",
            {did}, patientListDelegate, delegate);
    // The record columns come first, so row has the same layout as in selectAllPatients.
    return query("SELECT * FROM PATIENTS, DOCTORS_PATIENTS WHERE ( PATIENTS.PID = DOCTORS_PATIENTS.PID ) AND ( "
                 "DOCTORS_PATIENTS.DID = ? )",
        {did}, patientListDelegate, delegate);
}

bool dB::selectCasesOfPatient(const std::string& pid, const rowDelegate& delegate)
{
    // Cases without an owner carry '' as their PID, as unassignCase and deletePatient leave them.
    // The join below would miss them, since it needs a matching PATIENTS record.
    if (pid.empty())
        return query(
            "SELECT * FROM PATIENTS_ORTHO_CASES WHERE (PATIENTS_ORTHO_CASES.PID = '')", {}, caseListDelegate, delegate);
    return query("SELECT PATIENTS.PID, PATIENTS_ORTHO_CASES.CID_FILENAME FROM PATIENTS, PATIENTS_ORTHO_CASES WHERE ( "
                 "PATIENTS.PID = PATIENTS_ORTHO_CASES.PID ) AND ( PATIENTS.PID = ? )",
        {pid}, caseListDelegate, delegate);
}

bool dB::selectAllCases(const rowDelegate& delegate)
{
    return query("SELECT * FROM PATIENTS_ORTHO_CASES", {}, caseListDelegate, delegate);
}

// --- inserts and updates ----------------------------------------------------------

bool dB::insert(const char* sql, const std::vector<std::string>& values, std::size_t columns)
{
    // Checked before anything is opened, so a wrong count costs no wait for a lock. An id already
    // in use fails later, on the table's primary key.
    if (values.size() != columns)
        return false;
    return run(sql, values);
}

bool dB::insertSurgery(const std::vector<std::string>& values)
{
    return insert(
        "INSERT INTO SURGERIES (SID, NAME, ADDRESS, CITY, ZIP, COUNTRY, TEL, FAX, MAIL, NOTE) VALUES (?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?)",
        values, SURGERY_COLUMNS);
}

bool dB::insertDoctor(const std::vector<std::string>& values)
{
    return insert(
        "INSERT INTO DOCTORS (DID, FIRST_NAME, ADDRESS, CITY, ZIP, COUNTRY, TEL, FAX, MAIL, NOTE, SECOND_NAME, "
        "SEX, DATE_OF_BIRTH) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        values, DOCTOR_COLUMNS);
}

bool dB::insertPatient(const std::vector<std::string>& values)
{
    return insert("INSERT INTO PATIENTS (PID, FIRST_NAME, ADDRESS, CITY, ZIP, COUNTRY, TEL, FAX, MAIL, NOTE, "
                  "SECOND_NAME, SEX, DATE_OF_BIRTH, CHART_NUMBER) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        values, PATIENT_COLUMNS);
}

bool dB::update(const char* sql, std::size_t columns, const std::string& id)
{
    // Takes row[1] up to row[columns - 1] and adds the id for the WHERE clause: a surgery gives 9
    // values plus the id, matching its 10 question marks. row[0] is not used. The caller fills row
    // beforehand, and a query in between would replace its edits.
    std::vector<std::string> values(row.begin() + 1, row.begin() + static_cast<std::ptrdiff_t>(columns));
    values.push_back(id);
    return run(sql, values);
}

bool dB::updateSurgery(const std::string& sid)
{
    return update("UPDATE SURGERIES SET NAME = ?, ADDRESS = ?, CITY = ?, ZIP = ?, COUNTRY = ?, TEL = ?, FAX = ?, MAIL "
                  "= ?, NOTE = ? WHERE SURGERIES.SID = ?",
        SURGERY_COLUMNS, sid);
}

bool dB::updateDoctor(const std::string& did)
{
    return update("UPDATE DOCTORS SET FIRST_NAME = ?, ADDRESS = ?, CITY = ?, ZIP = ?, COUNTRY = ?, TEL = ?, FAX = ?, "
                  "MAIL = ?, NOTE = ?, SECOND_NAME = ?, SEX = ?, DATE_OF_BIRTH = ? WHERE DOCTORS.DID = ?",
        DOCTOR_COLUMNS, did);
}

bool dB::updatePatient(const std::string& pid)
{
    return update("UPDATE PATIENTS SET FIRST_NAME = ?, ADDRESS = ?, CITY = ?, ZIP = ?, COUNTRY = ?, TEL = ?, FAX = ?, "
                  "MAIL = ?, NOTE = ?, SECOND_NAME = ?, SEX = ?, DATE_OF_BIRTH = ?, CHART_NUMBER = ? WHERE "
                  "PATIENTS.PID = ?",
        PATIENT_COLUMNS, pid);
}

// --- links ----------------------------------------------------------------------

bool dB::link(const char* first, const char* second, const char* insertSql, const std::string& a, const std::string& b)
{
    operation scope(*this);
    sqlite3* db = open();
    if (!db)
        return false;
    // Begun before the two counts, so no other program can delete either record between the check
    // and the insert.
    transaction t(db);
    if (!t.started())
        return false;
    if (!runCount(first, {a}) || count == 0)
        return false;
    if (!runCount(second, {b}) || count == 0)
        return false;
    // A pair that is linked already repeats the primary key, so the insert fails and the
    // transaction is rolled back.
    if (!run(insertSql, {a, b}))
        return false;
    return t.commit();
}

bool dB::linkDoctor(const std::string& sid, const std::string& did)
{
    // The order of the ids matters: sid feeds the first count and the first inserted column, did
    // the second of each.
    return link("SELECT COUNT(*) FROM SURGERIES WHERE SURGERIES.SID = ?",
        "SELECT COUNT(*) FROM DOCTORS WHERE DOCTORS.DID = ?", "INSERT INTO SURGERIES_DOCTORS (SID, DID) VALUES (?, ?)",
        sid, did);
}

bool dB::linkPatient(const std::string& did, const std::string& pid)
{
    return link("SELECT COUNT(*) FROM DOCTORS WHERE DOCTORS.DID = ?",
        "SELECT COUNT(*) FROM PATIENTS WHERE PATIENTS.PID = ?", "INSERT INTO DOCTORS_PATIENTS (DID, PID) VALUES (?, ?)",
        did, pid);
}

bool dB::unlinkDoctor(const std::string& did, const std::string& sid)
{
    // The values follow the question marks, so did comes first here, the reverse of linkDoctor.
    // Removing a link that does not exist succeeds and changes nothing.
    return run("DELETE FROM SURGERIES_DOCTORS WHERE ( SURGERIES_DOCTORS.DID = ? ) AND  ( SURGERIES_DOCTORS.SID = ? )",
        {did, sid});
}

bool dB::unlinkPatient(const std::string& pid, const std::string& did)
{
    return run("DELETE FROM DOCTORS_PATIENTS WHERE ( DOCTORS_PATIENTS.PID = ? ) AND  ( DOCTORS_PATIENTS.DID = ? )",
        {pid, did});
}

// --- deletes ----------------------------------------------------------------------

bool dB::runAll(const std::vector<const char*>& statements, const std::string& id)
{
    operation scope(*this);
    sqlite3* db = open();
    if (!db)
        return false;
    transaction t(db);
    if (!t.started())
        return false;
    for (const char* sql : statements) {
        // Each statement must have exactly one question mark, since bind refuses any other number.
        // The first failure returns early and undoes the deletes before it.
        if (!run(sql, {id}))
            return false;
    }
    return t.commit();
}

bool dB::deleteSurgery(const std::string& sid)
{
    return runAll({"DELETE FROM SURGERIES WHERE SURGERIES.SID = ?",
                      "DELETE FROM SURGERIES_DOCTORS WHERE SURGERIES_DOCTORS.SID = ?"},
        sid);
}

bool dB::deleteDoctor(const std::string& did)
{
    return runAll(
        {"DELETE FROM DOCTORS WHERE DOCTORS.DID = ?", "DELETE FROM SURGERIES_DOCTORS WHERE SURGERIES_DOCTORS.DID = ?",
            "DELETE FROM DOCTORS_PATIENTS WHERE DOCTORS_PATIENTS.DID = ?"},
        did);
}

bool dB::deletePatient(const std::string& pid)
{
    // The order matters for the cases: the UPDATE frees them, then the DELETE clears what it had
    // to skip. If the patient owns cases A and B and A also has an unassigned row, B's row gets an
    // empty PID, A's is skipped and then deleted, and both cases end up with one unassigned row.
    // Deleting first would lose B.
    return runAll(
        {"DELETE FROM PATIENTS WHERE PATIENTS.PID = ?", "DELETE FROM DOCTORS_PATIENTS WHERE DOCTORS_PATIENTS.PID = ?",
            // A case that already has an unassigned row keeps that one row:
            // the patient's row would repeat the (PID, CID_FILENAME) key.
            "UPDATE OR IGNORE PATIENTS_ORTHO_CASES SET PID = '' WHERE PATIENTS_ORTHO_CASES.PID = ?",
            "DELETE FROM PATIENTS_ORTHO_CASES WHERE PATIENTS_ORTHO_CASES.PID = ?",
            "UPDATE OR IGNORE PATIENTS_CAD_CASES SET PID = '' WHERE PATIENTS_CAD_CASES.PID = ?",
            "DELETE FROM PATIENTS_CAD_CASES WHERE PATIENTS_CAD_CASES.PID = ?"},
        pid);
}

// --- case rows ----------------------------------------------------------------

bool dB::addCase(const std::string& fileName, const std::string& pid)
{
    // The key is the pair, so the same file can be registered under two patients, but repeating a
    // pair fails.
    return run("INSERT INTO PATIENTS_ORTHO_CASES (PID, CID_FILENAME) VALUES (?, ?)", {pid, fileName});
}

bool dB::assignCase(const std::string& fileName, const std::string& pid)
{
    // Affects every row of the file. If it is registered under two patients, both rows would get
    // the same key, so the statement fails and changes neither. A file without a row is no
    // failure.
    return run("UPDATE PATIENTS_ORTHO_CASES SET PID = ? WHERE PATIENTS_ORTHO_CASES.CID_FILENAME = ?", {pid, fileName});
}

bool dB::unassignCase(const std::string& fileName)
{
    return run("UPDATE PATIENTS_ORTHO_CASES SET PID = '' WHERE PATIENTS_ORTHO_CASES.CID_FILENAME = ?", {fileName});
}

bool dB::deleteCase(const std::string& fileName)
{
    return run("DELETE FROM PATIENTS_ORTHO_CASES WHERE PATIENTS_ORTHO_CASES.CID_FILENAME = ?", {fileName});
}

// --- new ids ----------------------------------------------------------------------

std::string dB::formatId(char letter, long long n)
{
    // Pads to three digits and lets longer numbers grow: 7 gives "S-007", 42 gives "S-042" and
    // 1000 gives "S-1000" for the letter S.
    std::string id(1, letter);
    if (n < 10)
        id += "-00";
    else if (n < 100)
        id += "-0";
    else
        id += "-";
    return id + std::to_string(n);
}

bool dB::newId(const char* countSql, const char* probeSql, char letter, std::string& id)
{
    operation scope(*this);
    sqlite3* db = open();
    if (!db)
        return false;
    // Read-only, but one snapshot: no other program's insert lands between
    // the count and the probes.
    transaction t(db);
    if (!t.started())
        return false;
    if (!runCount(countSql, {}))
        return false;
    // Starting at the row count usually makes the first probe succeed. With S-001, S-002 and S-004
    // stored, the count is 3, S-004 is taken and S-005 is returned; the gap at S-003 is not
    // filled.
    long long n = count < 0 ? 0 : count;
    // Declared after the transaction, so it is finalized before a rollback on the early returns.
    statement probe(db, probeSql);
    if (!probe)
        return false;
    for (;;) {
        ++n;
        const std::string candidate = formatId(letter, n);
        if (!probe.bind({candidate}))
            return false;
        // Cleared for each probe, so the total from the count above or an earlier probe cannot be
        // mistaken for this answer.
        count = 0;
        if (!probe.stepAll([this](sqlite3_stmt* s) { readCount(s); }))
            return false;
        if (count == 0) {
            if (!t.commit())
                return false;
            // Assigned only after the commit, so every failure leaves the caller's id alone.
            // Nothing reserves the id: until a record is inserted with it, another call can return
            // the same one, and the second insert then fails on the key.
            id = candidate;
            return true;
        }
    }
}

bool dB::newSurgeryId(std::string& id)
{
    return newId("SELECT COUNT(*) FROM SURGERIES", "SELECT COUNT(*) FROM SURGERIES WHERE SURGERIES.SID=?", 'S', id);
}

bool dB::newDoctorId(std::string& id)
{
    return newId("SELECT COUNT(*) FROM DOCTORS", "SELECT COUNT(*) FROM DOCTORS WHERE DOCTORS.DID=?", 'D', id);
}

bool dB::newPatientId(std::string& id)
{
    return newId("SELECT COUNT(*) FROM PATIENTS", "SELECT COUNT(*) FROM PATIENTS WHERE PATIENTS.PID=?", 'P', id);
}
