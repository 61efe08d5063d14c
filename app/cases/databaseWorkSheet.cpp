/*
 * Joins the case host and the patient database store. connectCaseDatabase fills two host slots
 * with lambdas that refresh the store's application link and then run its query; the rows of the
 * full listing return through a small relay that passes on one column. The remaining methods
 * forward the database window's requests to the worksheet or its host.
 */
#include "app/cases/databaseWorkSheet.h"

#include "app/cases/caseFolders.h"
#include "app/cases/caseHost.h"
#include "app/cases/dB.h"
#include "app/cases/workSheet.h"

namespace {

// Hands each case row's file name to row.
struct caseRowRelay {
    dB* store;
    const std::function<void(const std::string&)>* row;
    void onRow() { (*row)(store->row[1]); }
};

} // namespace

void connectCaseDatabase(caseHost& host, dB& store)
{
    dB* s = &store;
    const caseHost* h = &host;
    host.database.addCase = [s, h](const std::string& fileName, const std::string& patientId) {
        s->application = h->application;
        return s->addCase(fileName, patientId);
    };
    host.database.selectAllCases = [s, h](const std::function<void(const std::string&)>& row) {
        s->application = h->application;
        // relay lives on this call's stack, so selectAllCases has to deliver its rows before it
        // returns.
        caseRowRelay relay{s, &row};
        return s->selectAllCases(dB::rowDelegate(VYR::SYSTEM::delegate::fromMethod<&caseRowRelay::onRow>(&relay)));
    };
}

bool databaseWorkSheet::newCase(const std::vector<std::string>& info) { return sheet.newCase(info); }

bool databaseWorkSheet::openCase(const std::vector<std::string>& info) { return sheet.openCase(info); }

std::string databaseWorkSheet::getCaseFilePath(const std::string& caseFile) { return sheet.getCaseFilePath(caseFile); }

std::string databaseWorkSheet::getCaseFolder() { return sheet.host.savedCasesFolder(); }

bool databaseWorkSheet::readCaseFromFile(const std::string& path, int& number, int& version,
    std::vector<std::string>& upper, std::vector<std::string>& lower)
{
    return sheet.readCaseFromFile(path, number, version, upper, lower);
}

std::string databaseWorkSheet::formatCaseCode(int number)
{
    // A bare cast would turn -1 into 4294967295 where unsigned has 32 bits; negative numbers are
    // formatted as 0 instead.
    return ::formatCaseCode(number < 0 ? 0u : static_cast<unsigned>(number));
}
