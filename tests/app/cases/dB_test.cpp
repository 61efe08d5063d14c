/*
 * Tests the patient store on a real SQLite file, comparing what its calls report with what a
 * second, raw connection finds on disk. A select leaves its record in the store's one shared row,
 * and a list refills that row for each record before firing the caller's delegate, so the
 * collector copies it inside the callback. Inserts take a vector of values in column order, but
 * updates write what the shared row holds, so whatever was last read or filled in is what gets
 * stored. The tests expect to begin without a db.dat and build their own records. The lock test at
 * the end adds a child process that holds the file, and moves from one user action to the next
 * through the message queue.
 */
#include "app/cases/dB.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/fs/folders.h"
#include "platform/win/messages.h"
#include "platform/window/window.h"
#include "tests/support/childProcess.h"

namespace {

using rowDelegate = dB::rowDelegate;

// Collects what each row a query delivers left in the record row.
struct rowCollector {
    // Keeps a plain pointer, so the store must outlive the collector; the tests declare the store
    // first for that reason.
    explicit rowCollector(dB* store) : store(store) { }
    dB* store;
    std::vector<dB::record> rows;
    // The copy has to happen here: the next row delivered overwrites store->row, and a kept
    // reference would show the last row for every entry.
    void onRow() { rows.push_back(store->row); }
    // The delegate is bound to this object's address, so the collector must neither move nor die
    // while a query may still fire it.
    rowDelegate delegate() { return rowDelegate(VYR::SYSTEM::delegate::fromMethod<&rowCollector::onRow>(this)); }
};

// Built from the same data folder the store uses, so raw connections and the store meet in one
// file.
std::string dbPath() { return (std::filesystem::path(plat::fs::dataFolder()) / "db.dat").string(); }

// A second connection of the test's own, as another program would have.
struct rawFile {
    sqlite3* handle = nullptr;
    rawFile()
    {
        // SQLite creates a missing file but not a missing folder, and some tests open this
        // connection before any store has touched the disk.
        std::filesystem::create_directories(plat::fs::dataFolder());
        sqlite3_open(dbPath().c_str(), &handle);
    }
    // Closing a null handle is a harmless no-op in SQLite. Tests put this object in an inner scope
    // when the connection must be gone before the store goes on.
    ~rawFile() { sqlite3_close(handle); }
    bool exec(const std::string& sql)
    {
        // Only success or failure comes back; the error text is dropped, so callers assert on the
        // result where the statement matters.
        return sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Returns the first column of each result row as text. A statement that does not compile is
    // reported as a test failure and gives an empty list, since the handle stays null and the loop
    // is skipped.
    std::vector<std::string> column(const std::string& sql)
    {
        std::vector<std::string> out;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            ADD_FAILURE() << sqlite3_errmsg(handle) << " in " << sql;
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            // The text is fetched before its length: sqlite3_column_text may convert the value,
            // and sqlite3_column_bytes then measures the converted form.
            const unsigned char* t = sqlite3_column_text(s, 0);
            // NULL becomes a marker so that it differs from an empty string, and the explicit
            // length keeps bytes after an embedded zero.
            out.push_back(t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(s, 0)) : "<null>");
        }
        // Also reached with a null statement after a failed prepare, which sqlite3_finalize
        // accepts.
        sqlite3_finalize(s);
        return out;
    }
    std::vector<std::string> columnNames(const std::string& table)
    {
        return column("SELECT name FROM pragma_table_info('" + table + "')");
    }
    // Every row of every table, as one text, to tell whether anything changed.
    std::string dump()
    {
        // Rows are rendered with quote(), which writes NULL and '' differently, and start with the
        // rowid, so a row that was deleted and written again under another rowid shows as a
        // change. A first patient begins as 1|'P-001'|'Luca'.
        std::string out;
        for (const char* table : {"SURGERIES", "DOCTORS", "PATIENTS", "SURGERIES_DOCTORS", "DOCTORS_PATIENTS",
                 "PATIENTS_ORTHO_CASES", "PATIENTS_CAD_CASES"}) {
            out += table;
            out += ':';
            std::string fields = "quote(rowid)";
            // The column list is read from the file each time, so a column added to a table enters
            // the dump without a change here.
            for (const std::string& c : columnNames(table))
                fields += " || '|' || quote(" + c + ")";
            const std::vector<std::string> rows = column("SELECT " + fields + " FROM " + table);
            for (const std::string& r : rows)
                out += r + ';';
            out += '\n';
        }
        return out;
    }
};

// Ten values in the order of expectedColumns[0]. The insert binds them by position, so a value
// moved here lands in another column.
std::vector<std::string> surgery(const std::string& id, const std::string& name = "Surgery")
{
    return {id, name, "Street 1", "Town", "12345", "Italy", "0123", "0456", "a@b.c", "note"};
}
// Thirteen values in DOCTORS order: the empty string at position 9 is the note, 11 is the sex and
// 12 the date of birth.
std::vector<std::string> doctor(const std::string& id, const std::string& name = "Anna")
{
    return {id, name, "Street 2", "Town", "54321", "Spain", "1", "2", "d@e.f", "", "Rossi", "F", "1970-01-02"};
}
// Fourteen values in PATIENTS order: the doctor's layout with the chart number added at position
// 13.
std::vector<std::string> patient(const std::string& id, const std::string& name = "Luca")
{
    return {
        id, name, "Street 3", "City", "999", "Denmark ", "3", "4", "p@q.r", "n", "Bianchi", "M", "2001-12-31", "42"};
}

// Index 0 is surgeries, 1 doctors and 2 patients. The positions double as indices into store.row,
// so row[11] is SEX and row[13] CHART_NUMBER. Changing an order here means changing the bare
// indices used throughout the tests.
const std::vector<std::string> expectedColumns[] = {
    {"SID", "NAME", "ADDRESS", "CITY", "ZIP", "COUNTRY", "TEL", "FAX", "MAIL", "NOTE"},
    {"DID", "FIRST_NAME", "ADDRESS", "CITY", "ZIP", "COUNTRY", "TEL", "FAX", "MAIL", "NOTE", "SECOND_NAME", "SEX",
        "DATE_OF_BIRTH"},
    {"PID", "FIRST_NAME", "ADDRESS", "CITY", "ZIP", "COUNTRY", "TEL", "FAX", "MAIL", "NOTE", "SECOND_NAME", "SEX",
        "DATE_OF_BIRTH", "CHART_NUMBER"},
};

TEST(dBSchema, NewFileGetsEveryTablePrivately)
{
    dB store;
    ASSERT_TRUE(store.createSchema());
    struct stat st { };
    ASSERT_EQ(::stat(dbPath().c_str(), &st), 0);
    // The mask keeps the permission bits: 0600 means only the owner may read or write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    rawFile raw;
    EXPECT_EQ(raw.columnNames("SURGERIES"), expectedColumns[0]);
    EXPECT_EQ(raw.columnNames("DOCTORS"), expectedColumns[1]);
    EXPECT_EQ(raw.columnNames("PATIENTS"), expectedColumns[2]);
    // The link tables are checked by column count alone; their names are pinned by the statement
    // texts further down.
    for (const char* t : {"SURGERIES_DOCTORS", "DOCTORS_PATIENTS", "PATIENTS_ORTHO_CASES", "PATIENTS_CAD_CASES"})
        EXPECT_EQ(raw.columnNames(t).size(), 2u) << t;
}

TEST(dBSchema, TablesThatEndEarlyGetTheMissingColumnsInPlace)
{
    // The shared part stops at SECOND_NAME. DOCTORS below therefore lacks SEX and DATE_OF_BIRTH,
    // while PATIENTS, which adds those two itself, lacks only CHART_NUMBER.
    const char* const common = "ADDRESS char(128), CITY char(64), ZIP char(16), COUNTRY char(64), TEL char(32), FAX "
                               "char(32), MAIL char(128), NOTE char(1024), SECOND_NAME char(64)";
    {
        // The inner scope closes this connection before the store opens the file and alters the
        // tables.
        rawFile raw;
        ASSERT_TRUE(raw.exec(std::string("CREATE TABLE DOCTORS (DID char(16), FIRST_NAME char(64), ") + common
            + ", PRIMARY KEY (DID) )"));
        ASSERT_TRUE(raw.exec(std::string("CREATE TABLE PATIENTS (PID char(16), FIRST_NAME char(64), ") + common
            + ", SEX char(1), DATE_OF_BIRTH DATE, PRIMARY KEY (PID) )"));
        ASSERT_TRUE(raw.exec("INSERT INTO DOCTORS (DID, FIRST_NAME) VALUES ('D-001', 'Old')"));
        ASSERT_TRUE(raw.exec("INSERT INTO DOCTORS (DID, FIRST_NAME) VALUES ('D-002', 'Older')"));
    }
    dB store;
    ASSERT_TRUE(store.createSchema());
    rawFile raw;
    // The added columns must end up in the same order as in a new file, because records are read
    // by position.
    EXPECT_EQ(raw.columnNames("DOCTORS"), expectedColumns[1]);
    EXPECT_EQ(raw.columnNames("PATIENTS"), expectedColumns[2]);
    // The old row reads with its new columns empty.
    ASSERT_TRUE(store.selectDoctor("D-001"));
    EXPECT_EQ(store.row[1], "Old");
    EXPECT_EQ(store.row[11], "");
    // A patient of the grown table lands in the positions of a fresh file.
    ASSERT_TRUE(store.insertPatient(patient("P-001")));
    ASSERT_TRUE(store.selectPatient("P-001"));
    EXPECT_EQ(store.row[11], "M");
    EXPECT_EQ(store.row[13], "42");

    // A list reads the new columns of each old row as empty (NULL in the
    // file), also after a row that has them: the row before must not show
    // through. The first old doctor is completed, the second is not; an
    // older program adds a patient without the new columns.
    ASSERT_TRUE(store.selectDoctor("D-001"));
    // selectDoctor has just filled the shared row, so changing two positions and updating writes
    // the other fields back unchanged.
    store.row[11] = "F";
    store.row[12] = "1950-05-06";
    ASSERT_TRUE(store.updateDoctor("D-001"));
    // Names two columns only, so the remaining twelve hold NULL, as the untouched D-002 does in
    // its added ones.
    ASSERT_TRUE(raw.exec("INSERT INTO PATIENTS (PID, FIRST_NAME) VALUES ('P-002', 'Older')"));
    rowCollector doctors(&store);
    ASSERT_TRUE(store.selectAllDoctors(doctors.delegate()));
    rowCollector patients(&store);
    ASSERT_TRUE(store.selectAllPatients(patients.delegate()));
    ASSERT_EQ(doctors.rows.size(), 2u);
    ASSERT_EQ(patients.rows.size(), 2u);
    EXPECT_EQ(doctors.rows[0][11], "F");
    EXPECT_EQ(patients.rows[0][13], "42");
    EXPECT_EQ(doctors.rows[1][1], "Older");
    EXPECT_EQ(patients.rows[1][1], "Older");
    // Runs to the full record width, past the doctor's thirteen columns, so anything left over
    // from the completed first row is caught at unused positions too.
    for (std::size_t i = 2; i < dB::ROW_SIZE; ++i) {
        EXPECT_EQ(doctors.rows[1][i], "") << "doctor column " << i;
        EXPECT_EQ(patients.rows[1][i], "") << "patient column " << i;
    }
}

TEST(dBRows, NullsEmptyAndUnknownIdsAndLongRows)
{
    dB store;
    // No createSchema call comes first: an insert on a new file has to make the tables itself.
    ASSERT_TRUE(store.insertSurgery(surgery("S-001")));
    ASSERT_TRUE(store.insertDoctor(doctor("D-001")));
    ASSERT_TRUE(store.linkDoctor("S-001", "D-001"));
    {
        // Writes directly, as a NULL name is wanted and the store's insert takes strings. The
        // tables exist by now because the store has already inserted into them.
        rawFile raw;
        ASSERT_TRUE(raw.exec("INSERT INTO PATIENTS (PID, FIRST_NAME) VALUES ('P-009', NULL)"));
    }
    ASSERT_TRUE(store.selectPatient("P-009"));
    EXPECT_EQ(store.row[0], "P-009");
    // Both the explicit NULL name and the columns never mentioned must read as empty strings.
    for (std::size_t i = 1; i < dB::ROW_SIZE; ++i)
        EXPECT_EQ(store.row[i], "") << i;

    // An unknown id is no failure and leaves nothing of the last record.
    ASSERT_TRUE(store.selectSurgery("S-001"));
    // Proves that the row holds a real record, so the cleared row after the unknown id below means
    // something.
    ASSERT_EQ(store.row[1], "Surgery");
    EXPECT_TRUE(store.selectSurgery("S-404"));
    EXPECT_EQ(store.row, dB::record{});

    // A linked doctor row has 15 columns: the 13 of the doctor and the link's
    // SID reach the record row.
    rowCollector rows(&store);
    ASSERT_TRUE(store.selectDoctorsOfSurgery("S-001", false, rows.delegate()));
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0][0], "D-001");
    EXPECT_EQ(rows.rows[0][12], "1970-01-02");
    // In a linked list position 13 carries the link's surgery id, not a patient's chart number, so
    // the meaning of a position depends on the query that filled the row.
    EXPECT_EQ(rows.rows[0][13], "S-001");
}

// Installs a trace that records the text of every statement the store runs.
struct statementLog {
    std::vector<std::string> texts;
    // Static because SQLite takes a plain function pointer; self is the context given at
    // registration. For this event p is the prepared statement, and sqlite3_sql returns its text
    // with the question marks still in it, so a value pasted into the text would show up as a
    // mismatch.
    static int onTrace(unsigned, void* self, void* p, void*)
    {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(p));
        const std::string text = sql ? sql : "";
        // Transaction statements are left out, so the expected lists name only the work on the
        // tables.
        if (text != "BEGIN IMMEDIATE" && text != "COMMIT" && text != "ROLLBACK")
            static_cast<statementLog*>(self)->texts.push_back(text);
        return 0;
    }
    explicit statementLog(dB& store)
    {
        // The trace sits on the store's own connection and holds this object's address. It must be
        // removed before the log goes out of scope, which the loop below does after each case.
        sqlite3_trace_v2(store.open(), SQLITE_TRACE_STMT, &statementLog::onTrace, this);
    }
};

TEST(dBStatements, EachOperationRunsItsTemplateWithParameters)
{
    dB store;
    // These inserts also get the schema made before the first trace is installed, so its
    // statements do not appear in any log.
    ASSERT_TRUE(store.insertSurgery(surgery("S-001")));
    ASSERT_TRUE(store.insertDoctor(doctor("D-001")));
    ASSERT_TRUE(store.insertPatient(patient("P-001")));
    rowCollector rows(&store);
    const rowDelegate d = rows.delegate();
    std::string id;
    // The entries run in order on one store and build on each other: links need the records
    // inserted above, a case is added, assigned, unassigned and deleted in turn, and the second
    // surgery, doctor and patient are inserted before they are deleted. The id entries run last,
    // with one record per table: count 1 gives candidate 2, which is free, so one probe is enough.
    // Cases without a patient use a query of their own, as a join to PATIENTS finds no record with
    // an empty id.
    const struct {
        std::function<bool()> call;
        std::vector<std::string> texts;
    } cases[] = {
        {[&] { return store.selectSurgery("S-001"); }, {"SELECT * FROM SURGERIES WHERE ( SURGERIES.SID = ? )"}},
        {[&] { return store.selectDoctor("D-001"); }, {"SELECT * FROM DOCTORS WHERE ( DOCTORS.DID = ? )"}},
        {[&] { return store.selectPatient("P-001"); }, {"SELECT * FROM PATIENTS WHERE ( PATIENTS.PID = ? )"}},
        {[&] { return store.selectAllSurgeries(d); }, {"SELECT * FROM SURGERIES"}},
        {[&] { return store.selectAllDoctors(d); }, {"SELECT * FROM DOCTORS"}},
        {[&] { return store.selectAllPatients(d); }, {"SELECT * FROM PATIENTS"}},
        {[&] { return store.selectDoctorsOfSurgery("S-001", false, d); },
            {"SELECT * FROM DOCTORS, SURGERIES_DOCTORS WHERE ( DOCTORS.DID = SURGERIES_DOCTORS.DID ) AND ( "
             "SURGERIES_DOCTORS.SID = ? )"}},
        {[&] { return store.selectDoctorsOfSurgery("S-001", true, d); },
            {"SELECT * FROM DOCTORS WHERE DOCTORS.DID NOT IN ( SELECT DOCTORS.DID FROM DOCTORS, SURGERIES_DOCTORS "
             "WHERE ( DOCTORS.DID = SURGERIES_DOCTORS.DID ) AND ( SURGERIES_DOCTORS.SID = ? ))"}},
        {[&] { return store.selectPatientsOfDoctor("D-001", false, d); },
            {"SELECT * FROM PATIENTS, DOCTORS_PATIENTS WHERE ( PATIENTS.PID = DOCTORS_PATIENTS.PID ) AND ( "
             "DOCTORS_PATIENTS.DID = ? )"}},
        {[&] { return store.selectPatientsOfDoctor("D-001", true, d); },
            {"SELECT * FROM PATIENTS WHERE PATIENTS.PID NOT IN ( SELECT PATIENTS.PID FROM PATIENTS, DOCTORS_PATIENTS "
             "WHERE ( PATIENTS.PID = DOCTORS_PATIENTS.PID ) AND ( DOCTORS_PATIENTS.DID = ? ))"}},
        {[&] { return store.selectCasesOfPatient("P-001", d); },
            {"SELECT PATIENTS.PID, PATIENTS_ORTHO_CASES.CID_FILENAME FROM PATIENTS, PATIENTS_ORTHO_CASES WHERE ( "
             "PATIENTS.PID = PATIENTS_ORTHO_CASES.PID ) AND ( PATIENTS.PID = ? )"}},
        {[&] { return store.selectCasesOfPatient("", d); },
            {"SELECT * FROM PATIENTS_ORTHO_CASES WHERE (PATIENTS_ORTHO_CASES.PID = '')"}},
        {[&] { return store.selectAllCases(d); }, {"SELECT * FROM PATIENTS_ORTHO_CASES"}},
        {[&] { return store.insertSurgery(surgery("S-002")); },
            {"INSERT INTO SURGERIES (SID, NAME, ADDRESS, CITY, ZIP, COUNTRY, TEL, FAX, MAIL, NOTE) VALUES (?, ?, ?, ?, "
             "?, ?, ?, ?, ?, ?)"}},
        {[&] { return store.insertDoctor(doctor("D-002")); },
            {"INSERT INTO DOCTORS (DID, FIRST_NAME, ADDRESS, CITY, ZIP, COUNTRY, TEL, FAX, MAIL, NOTE, SECOND_NAME, "
             "SEX, DATE_OF_BIRTH) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"}},
        {[&] { return store.insertPatient(patient("P-002")); },
            {"INSERT INTO PATIENTS (PID, FIRST_NAME, ADDRESS, CITY, ZIP, COUNTRY, TEL, FAX, MAIL, NOTE, SECOND_NAME, "
             "SEX, DATE_OF_BIRTH, CHART_NUMBER) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"}},
        {[&] { return store.updateSurgery("S-001"); },
            {"UPDATE SURGERIES SET NAME = ?, ADDRESS = ?, CITY = ?, ZIP = ?, COUNTRY = ?, TEL = ?, FAX = ?, MAIL = ?, "
             "NOTE = ? WHERE SURGERIES.SID = ?"}},
        {[&] { return store.updateDoctor("D-001"); },
            {"UPDATE DOCTORS SET FIRST_NAME = ?, ADDRESS = ?, CITY = ?, ZIP = ?, COUNTRY = ?, TEL = ?, FAX = ?, MAIL "
             "= ?, NOTE = ?, SECOND_NAME = ?, SEX = ?, DATE_OF_BIRTH = ? WHERE DOCTORS.DID = ?"}},
        {[&] { return store.updatePatient("P-001"); },
            {"UPDATE PATIENTS SET FIRST_NAME = ?, ADDRESS = ?, CITY = ?, ZIP = ?, COUNTRY = ?, TEL = ?, FAX = ?, MAIL "
             "= ?, NOTE = ?, SECOND_NAME = ?, SEX = ?, DATE_OF_BIRTH = ?, CHART_NUMBER = ? WHERE PATIENTS.PID = ?"}},
        {[&] { return store.linkDoctor("S-001", "D-001"); },
            {"SELECT COUNT(*) FROM SURGERIES WHERE SURGERIES.SID = ?",
                "SELECT COUNT(*) FROM DOCTORS WHERE DOCTORS.DID = ?",
                "INSERT INTO SURGERIES_DOCTORS (SID, DID) VALUES (?, ?)"}},
        {[&] { return store.linkPatient("D-001", "P-001"); },
            {"SELECT COUNT(*) FROM DOCTORS WHERE DOCTORS.DID = ?",
                "SELECT COUNT(*) FROM PATIENTS WHERE PATIENTS.PID = ?",
                "INSERT INTO DOCTORS_PATIENTS (DID, PID) VALUES (?, ?)"}},
        {[&] { return store.unlinkDoctor("D-001", "S-001"); },
            {"DELETE FROM SURGERIES_DOCTORS WHERE ( SURGERIES_DOCTORS.DID = ? ) AND  ( SURGERIES_DOCTORS.SID = ? )"}},
        {[&] { return store.unlinkPatient("P-001", "D-001"); },
            {"DELETE FROM DOCTORS_PATIENTS WHERE ( DOCTORS_PATIENTS.PID = ? ) AND  ( DOCTORS_PATIENTS.DID = ? )"}},
        {[&] { return store.addCase("CASE_1/case.xml", "P-001"); },
            {"INSERT INTO PATIENTS_ORTHO_CASES (PID, CID_FILENAME) VALUES (?, ?)"}},
        {[&] { return store.assignCase("CASE_1/case.xml", "P-001"); },
            {"UPDATE PATIENTS_ORTHO_CASES SET PID = ? WHERE PATIENTS_ORTHO_CASES.CID_FILENAME = ?"}},
        {[&] { return store.unassignCase("CASE_1/case.xml"); },
            {"UPDATE PATIENTS_ORTHO_CASES SET PID = '' WHERE PATIENTS_ORTHO_CASES.CID_FILENAME = ?"}},
        {[&] { return store.deleteCase("CASE_1/case.xml"); },
            {"DELETE FROM PATIENTS_ORTHO_CASES WHERE PATIENTS_ORTHO_CASES.CID_FILENAME = ?"}},
        {[&] { return store.deleteSurgery("S-002"); },
            {"DELETE FROM SURGERIES WHERE SURGERIES.SID = ?",
                "DELETE FROM SURGERIES_DOCTORS WHERE SURGERIES_DOCTORS.SID = ?"}},
        {[&] { return store.deleteDoctor("D-002"); },
            {"DELETE FROM DOCTORS WHERE DOCTORS.DID = ?",
                "DELETE FROM SURGERIES_DOCTORS WHERE SURGERIES_DOCTORS.DID = ?",
                "DELETE FROM DOCTORS_PATIENTS WHERE DOCTORS_PATIENTS.DID = ?"}},
        {[&] { return store.deletePatient("P-002"); },
            {"DELETE FROM PATIENTS WHERE PATIENTS.PID = ?",
                "DELETE FROM DOCTORS_PATIENTS WHERE DOCTORS_PATIENTS.PID = ?",
                "UPDATE OR IGNORE PATIENTS_ORTHO_CASES SET PID = '' WHERE PATIENTS_ORTHO_CASES.PID = ?",
                "DELETE FROM PATIENTS_ORTHO_CASES WHERE PATIENTS_ORTHO_CASES.PID = ?",
                "UPDATE OR IGNORE PATIENTS_CAD_CASES SET PID = '' WHERE PATIENTS_CAD_CASES.PID = ?",
                "DELETE FROM PATIENTS_CAD_CASES WHERE PATIENTS_CAD_CASES.PID = ?"}},
        {[&] { return store.newSurgeryId(id); },
            {"SELECT COUNT(*) FROM SURGERIES", "SELECT COUNT(*) FROM SURGERIES WHERE SURGERIES.SID=?"}},
        {[&] { return store.newDoctorId(id); },
            {"SELECT COUNT(*) FROM DOCTORS", "SELECT COUNT(*) FROM DOCTORS WHERE DOCTORS.DID=?"}},
        {[&] { return store.newPatientId(id); },
            {"SELECT COUNT(*) FROM PATIENTS", "SELECT COUNT(*) FROM PATIENTS WHERE PATIENTS.PID=?"}},
    };
    for (const auto& c : cases) {
        // A new log for each entry starts with an empty list, so statements of one operation
        // cannot count for the next.
        statementLog log(store);
        EXPECT_TRUE(c.call());
        EXPECT_EQ(log.texts, c.texts);
        // Clears the trace while the log still exists; otherwise the next statement would call
        // back into a dead object.
        sqlite3_trace_v2(store.open(), 0, nullptr, nullptr);
    }
}

TEST(dBValues, HostileAndAccentedTextRoundTripsByteForByte)
{
    // Covers quotes, SQL fragments, a 1024-byte text, single bytes that are not valid UTF-8, and
    // an empty string. SQLite does not enforce a declared char length, so the long text must fit
    // even in short columns.
    const std::string values[] = {"O'Brien", "\"quoted\"", "x'); DROP TABLE PATIENTS; --", "' OR '1'='1",
        std::string(1024, 'n'), "\xe0", "\xf1", "", "semi;colon"};
    dB store;
    int n = 0;
    for (const std::string& v : values) {
        SCOPED_TRACE(v.substr(0, 40));
        ++n;
        const std::string sid = dB::formatId('S', n), did = dB::formatId('D', n), pid = dB::formatId('P', n);
        std::vector<std::string> s = surgery(sid, v), d = doctor(did, v), p = patient(pid, v);
        // Position 9 is the note in all three layouts, so a single assignment serves every kind of
        // record.
        s[9] = d[9] = p[9] = v;
        ASSERT_TRUE(store.insertSurgery(s));
        ASSERT_TRUE(store.insertDoctor(d));
        ASSERT_TRUE(store.insertPatient(p));
        ASSERT_TRUE(store.linkDoctor(sid, did));
        ASSERT_TRUE(store.linkPatient(did, pid));
        ASSERT_TRUE(store.addCase(v + "/case.xml", pid));

        ASSERT_TRUE(store.selectPatient(pid));
        EXPECT_EQ(store.row[1], v);
        EXPECT_EQ(store.row[9], v);
        // Update every field to the value and read it back.
        store.row.fill(v);
        // The fill has overwritten position 0 as well. The update finds its record by the id
        // passed in and does not write the id column, so the doctor keeps its id.
        ASSERT_TRUE(store.updateDoctor(did));
        ASSERT_TRUE(store.selectDoctor(did));
        // Starts at 1 because position 0 still holds the doctor's id, not the test value.
        for (std::size_t i = 1; i < dB::DOCTOR_COLUMNS; ++i)
            EXPECT_EQ(store.row[i], v) << i;
        ASSERT_TRUE(store.selectSurgery(sid));
        EXPECT_EQ(store.row[1], v);

        rowCollector cases(&store);
        ASSERT_TRUE(store.selectCasesOfPatient(pid, cases.delegate()));
        ASSERT_EQ(cases.rows.size(), 1u);
        // Position 0 is the patient's id and position 1 the file name in a case row.
        EXPECT_EQ(cases.rows[0][1], v + "/case.xml");
        rowCollector linked(&store);
        ASSERT_TRUE(store.selectPatientsOfDoctor(did, false, linked.delegate()));
        ASSERT_EQ(linked.rows.size(), 1u);
        EXPECT_EQ(linked.rows[0][9], v);
        // An id that is itself hostile text matches nothing.
        EXPECT_TRUE(store.selectPatient(v));
        if (!v.empty()) {
            EXPECT_EQ(store.row[0], "");
        }
    }
    rawFile raw;
    // One patient and one link per value, nine of each: the DROP text did not run, and the
    // always-true condition did not widen a statement.
    EXPECT_EQ(raw.column("SELECT COUNT(*) FROM PATIENTS"), std::vector<std::string>{std::to_string(n)});
    EXPECT_EQ(raw.column("SELECT COUNT(*) FROM DOCTORS_PATIENTS"), std::vector<std::string>{std::to_string(n)});
}

// A new id starts from the row count plus one and moves upwards until it finds a free number,
// padded to at least three digits.
TEST(dBIds, CountPlusOneThenUpwards)
{
    dB store;
    std::string id = "unchanged";
    ASSERT_TRUE(store.newSurgeryId(id));
    // An empty table counts 0, so the first candidate is 1.
    EXPECT_EQ(id, "S-001");

    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(store.insertPatient(patient(dB::formatId('P', i))));
    ASSERT_TRUE(store.deletePatient("P-001"));
    ASSERT_TRUE(store.newPatientId(id));
    // Two patients remain after the delete, so the search starts at 3. P-003 is taken, which leads
    // to P-004; the freed P-001 is not given out again.
    EXPECT_EQ(id, "P-004");

    {
        rawFile raw;
        // One transaction around the 1098 inserts spares a separate commit for each. The scope
        // then closes the connection, so it cannot hinder the store's queries.
        raw.exec("BEGIN");
        for (int i = 1; i <= 99; ++i)
            raw.exec("INSERT INTO DOCTORS (DID) VALUES ('" + dB::formatId('D', i) + "')");
        for (int i = 1; i <= 999; ++i)
            raw.exec("INSERT INTO SURGERIES (SID) VALUES ('" + dB::formatId('S', i) + "')");
        raw.exec("COMMIT");
    }
    ASSERT_TRUE(store.newDoctorId(id));
    // 99 rows give 100, which fills the three digits; the 999 surgeries below give 1000, and the
    // number grows to four digits instead of being cut.
    EXPECT_EQ(id, "D-100");
    ASSERT_TRUE(store.newSurgeryId(id));
    EXPECT_EQ(id, "S-1000");
    // Each width's first number.
    for (const auto& [n, text] : std::initializer_list<std::pair<int, const char*>>{
             {9, "P-009"}, {10, "P-010"}, {99, "P-099"}, {100, "P-100"}, {1000, "P-1000"}})
        EXPECT_EQ(dB::formatId('P', n), text);
}

TEST(dBIds, UnopenableFileLeavesTheIdAndFails)
{
    std::filesystem::create_directories(dbPath()); // a folder where the file should be
    dB store;
    std::string id = "unchanged";
    // A caller must look at the result, since a failed call leaves its string as it was and that
    // text may look like a usable id.
    EXPECT_FALSE(store.newPatientId(id));
    EXPECT_EQ(id, "unchanged");
    EXPECT_FALSE(store.insertPatient(patient("P-001")));
    EXPECT_FALSE(store.createSchema());
}

TEST(dBLinks, MissingRecordsAndDuplicatesWriteNothing)
{
    dB store;
    ASSERT_TRUE(store.insertSurgery(surgery("S-001")));
    ASSERT_TRUE(store.insertDoctor(doctor("D-001")));
    ASSERT_TRUE(store.insertPatient(patient("P-001")));
    rawFile raw;
    const std::string before = raw.dump();
    // Both ends of a link are looked up before the insert, so a missing record on either side
    // gives false and no link row pointing at nothing.
    EXPECT_FALSE(store.linkDoctor("S-404", "D-001"));
    EXPECT_FALSE(store.linkDoctor("S-001", "D-404"));
    EXPECT_FALSE(store.linkPatient("D-001", "P-404"));
    EXPECT_EQ(raw.dump(), before);

    ASSERT_TRUE(store.linkPatient("D-001", "P-001"));
    const std::string linked = raw.dump();
    // Linking a pair a second time is reported as a failure, unlike removing a link that does not
    // exist, which succeeds below.
    EXPECT_FALSE(store.linkPatient("D-001", "P-001"));
    EXPECT_EQ(raw.dump(), linked);

    // Unlinking or unassigning what is not there is no failure.
    EXPECT_TRUE(store.unlinkDoctor("D-001", "S-001"));
    // An update or delete that matches no row is still a successful statement in SQLite, so true
    // here does not mean that anything was changed.
    EXPECT_TRUE(store.unassignCase("nothing.xml"));
    EXPECT_EQ(raw.dump(), linked);

    // Unlinking takes exactly the link away.
    ASSERT_TRUE(store.linkDoctor("S-001", "D-001"));
    EXPECT_TRUE(store.unlinkDoctor("D-001", "S-001"));
    EXPECT_TRUE(store.unlinkPatient("P-001", "D-001"));
    // Equality with the first dump shows that the surgery, doctor and patient rows survived the
    // removal of their links.
    EXPECT_EQ(raw.dump(), before);
}

TEST(dBDeletes, APatientsCasesBecomeUnassigned)
{
    dB store;
    ASSERT_TRUE(store.insertDoctor(doctor("D-001")));
    ASSERT_TRUE(store.insertPatient(patient("P-001")));
    ASSERT_TRUE(store.insertPatient(patient("P-002")));
    ASSERT_TRUE(store.linkPatient("D-001", "P-001"));
    ASSERT_TRUE(store.addCase("CASE_1/case.xml", "P-001"));
    ASSERT_TRUE(store.addCase("CASE_2/case.xml", "P-002"));
    ASSERT_TRUE(store.addCase("CASE_3/case.xml", ""));
    // CASE_4 is registered both to the patient and unassigned: it ends with
    // its one unassigned row.
    ASSERT_TRUE(store.addCase("CASE_4/case.xml", "P-001"));
    ASSERT_TRUE(store.addCase("CASE_4/case.xml", ""));
    rawFile raw;
    // Written through the raw connection so that the CAD table gets the same clash as CASE_4: one
    // row of the patient and one unassigned row with the same name.
    ASSERT_TRUE(raw.exec("INSERT INTO PATIENTS_CAD_CASES VALUES ('P-001', 'cad')"));
    ASSERT_TRUE(raw.exec("INSERT INTO PATIENTS_CAD_CASES VALUES ('', 'cad')"));

    // Each case table gets two statements. For CASE_4 the change to an empty id clashes with the
    // unassigned row and is ignored, then the delete removes the leftover P-001 row. CASE_1 has no
    // clash and simply loses its patient.
    ASSERT_TRUE(store.deletePatient("P-001"));
    EXPECT_EQ(raw.column("SELECT COUNT(*) FROM PATIENTS WHERE PID = 'P-001'"), std::vector<std::string>{"0"});
    EXPECT_EQ(raw.column("SELECT COUNT(*) FROM DOCTORS_PATIENTS"), std::vector<std::string>{"0"});
    EXPECT_EQ(raw.column("SELECT PID FROM PATIENTS_CAD_CASES"), std::vector<std::string>{""});

    rowCollector unassigned(&store);
    ASSERT_TRUE(store.selectCasesOfPatient("", unassigned.delegate()));
    std::vector<std::string> files;
    for (const auto& r : unassigned.rows) {
        EXPECT_EQ(r[0], "");
        files.push_back(r[1]);
    }
    // The query has no ORDER BY, so the names are sorted before comparing. CASE_2 is absent
    // because it still belongs to P-002.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"CASE_1/case.xml", "CASE_3/case.xml", "CASE_4/case.xml"}));
}

TEST(dBDeletes, AFailingStatementLeavesTheFileAsItWas)
{
    dB store;
    ASSERT_TRUE(store.insertSurgery(surgery("S-001")));
    ASSERT_TRUE(store.insertDoctor(doctor("D-001")));
    ASSERT_TRUE(store.insertPatient(patient("P-001")));
    ASSERT_TRUE(store.linkDoctor("S-001", "D-001"));
    ASSERT_TRUE(store.linkPatient("D-001", "P-001"));
    ASSERT_TRUE(store.addCase("CASE_1/case.xml", "P-001"));
    rawFile raw;
    // The third statement of a patient delete, and of a doctor delete, fail.
    ASSERT_TRUE(raw.exec("CREATE TRIGGER noCaseChange BEFORE UPDATE ON PATIENTS_ORTHO_CASES BEGIN SELECT "
                         "RAISE(ABORT, 'refused'); END"));
    // A row trigger fires only for a row that matches, so the links and the case inserted above
    // are needed for these refusals to happen at all.
    ASSERT_TRUE(raw.exec("CREATE TRIGGER noUnlink BEFORE DELETE ON DOCTORS_PATIENTS BEGIN SELECT "
                         "RAISE(ABORT, 'refused'); END"));
    const std::string before = raw.dump();
    // By the time a trigger refuses, the patient's own row is already deleted. RAISE(ABORT) undoes
    // only the failing statement, so the dump can match only if the store rolls back the whole
    // transaction.
    EXPECT_FALSE(store.deletePatient("P-001"));
    EXPECT_EQ(raw.dump(), before);
    // Deleting the doctor removes its record and its surgery links before the patient links are
    // refused, so two finished deletes have to be undone.
    EXPECT_FALSE(store.deleteDoctor("D-001"));
    EXPECT_EQ(raw.dump(), before);
    // Assigning is an update on the case table, so the first trigger refuses it as well.
    EXPECT_FALSE(store.assignCase("CASE_1/case.xml", ""));
    EXPECT_EQ(raw.dump(), before);
    // The store still works afterwards.
    EXPECT_TRUE(store.deleteSurgery("S-001"));
}

TEST(dBLists, DelegatesSeeEveryRowAndNotLinkedListsTheRest)
{
    dB store;
    ASSERT_TRUE(store.insertSurgery(surgery("S-001")));
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(store.insertDoctor(doctor(dB::formatId('D', i))));
    rowCollector notLinked(&store);
    ASSERT_TRUE(store.selectDoctorsOfSurgery("S-001", true, notLinked.delegate()));
    // With no link stored yet, the list of doctors not linked to the surgery is the full list.
    EXPECT_EQ(notLinked.rows.size(), 3u);
    ASSERT_TRUE(store.linkDoctor("S-001", "D-002"));
    rowCollector rest(&store);
    ASSERT_TRUE(store.selectDoctorsOfSurgery("S-001", true, rest.delegate()));
    ASSERT_EQ(rest.rows.size(), 2u);
    EXPECT_EQ(rest.rows[0][0], "D-001");
    EXPECT_EQ(rest.rows[1][0], "D-003");
    // A list with no rows fires nothing, and the slot holds the caller's delegate.
    rowCollector none(&store);
    ASSERT_TRUE(store.selectAllPatients(none.delegate()));
    EXPECT_TRUE(none.rows.empty());
    // The store keeps the delegate after the call returns, even when it never fired. The slot may
    // therefore still point at a collector that is already gone.
    EXPECT_TRUE(store.patientListDelegate.get());
}

TEST(dBStores, EveryStoreFindsTheTablesOnAFreshDataFolder)
{
    // Two stores on one file, the second before the first has done anything.
    dB writer, reader;
    // Neither store had createSchema called; the first write makes the tables in the shared file,
    // and the second store must then find them.
    ASSERT_TRUE(writer.addCase("CASE_7/case.xml", ""));
    rowCollector rows(&reader);
    ASSERT_TRUE(reader.selectAllCases(rows.delegate()));
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0][1], "CASE_7/case.xml");
}

} // namespace

namespace {

// The main thread takes its next message: a new user action begins.
void nextAction()
{
    // The store tells one user action from the next by the messages the main thread takes, so one
    // message is posted and taken at once. A failing assertion leaves only this helper, and the
    // calling test goes on.
    ASSERT_TRUE(plat::window::postMessage(0, plat::win::WM_USER, 0, 0));
    plat::win::MSG message{};
    ASSERT_TRUE(plat::window::peekMessage(message));
}

// Another program holding "db.dat" under an exclusive lock: a second
// process, as a real one would be, until the test tells it to end.
std::unique_ptr<testSupport::childProcess> lockFile()
{
    // The two sides work in turn: the child reports that it has the lock, waits for a byte from
    // the test, then rolls back and exits.
    auto holder = std::make_unique<testSupport::childProcess>([](testSupport::childProcess& self) {
        sqlite3* handle = nullptr;
        // In SQLite's rollback-journal mode an exclusive transaction keeps out readers as well as
        // writers, which is why selects are expected to fail too.
        if (sqlite3_open(dbPath().c_str(), &handle) != SQLITE_OK
            || sqlite3_exec(handle, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return 1;
        self.say('L');
        // Blocks until the test writes. The byte itself is not examined; its arrival is the
        // signal.
        self.hear();
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(handle);
        return 0;
    });
    EXPECT_TRUE(holder->started());
    // Waits until the lock is really in place, so the store's next call cannot run ahead of it. A
    // child that failed to get the lock exits without sending this letter.
    EXPECT_EQ(holder->hear(), 'L');
    return holder;
}

// Under the lock an action waits once, then every operation of it fails and
// the owner is told once; the next action tries again. Once the lock is gone
// everything works (the schema a lock kept out is made then) and nothing
// was lost.
TEST(dBLocks, AnExclusiveLockFailsEachActionOnceTellingTheOwnerAndTheNextTriesAgain)
{
    // The child may be the first to open the file, and its sqlite3_open would fail without the
    // folder.
    std::filesystem::create_directories(plat::fs::dataFolder());
    dB store;
    int told = 0;
    store.onLocked = [&] { ++told; };

    // The store first meets the file while it is locked.
    auto holder = lockFile();
    // The file has no tables yet, so this first action is also kept from making the schema.
    nextAction();
    EXPECT_FALSE(store.insertPatient(patient("P-001")));
    EXPECT_FALSE(store.selectPatient("P-001"));
    std::string id = "kept";
    EXPECT_FALSE(store.newPatientId(id));
    EXPECT_EQ(id, "kept");
    // Three failed calls within one action add up to a single notice.
    EXPECT_EQ(told, 1);
    nextAction();
    // An empty delegate will do, as the query fails before it could deliver a row.
    EXPECT_FALSE(store.selectAllPatients(rowDelegate()));
    EXPECT_EQ(told, 2);
    holder->say('G');
    // Joining makes sure the child has exited, and its lock with it, before the store tries again.
    // A zero exit code means it went through to its normal end.
    EXPECT_EQ(holder->join(), 0);

    nextAction();
    ASSERT_TRUE(store.insertPatient(patient("P-001")));

    // Locked again: the failed insert leaves nothing, the stored row stays.
    holder = lockFile();
    nextAction();
    EXPECT_FALSE(store.insertPatient(patient("P-002")));
    EXPECT_EQ(told, 3);
    holder->say('G');
    EXPECT_EQ(holder->join(), 0);
    nextAction();
    rawFile file;
    // Read through a raw connection, so the check rests on the file and not on what the store
    // reports.
    EXPECT_EQ(file.column("SELECT PID FROM PATIENTS"), std::vector<std::string>{"P-001"});
    EXPECT_TRUE(store.insertPatient(patient("P-002")));
    EXPECT_TRUE(store.newPatientId(id));
    // The retried insert brings the count to two, so the first candidate is 3 and it is free.
    EXPECT_EQ(id, "P-003");
    // Calls that succeed do not notify the owner, so the count stays where the last locked action
    // left it.
    EXPECT_EQ(told, 3);
}

} // namespace
