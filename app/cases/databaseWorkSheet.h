// Where the patient database meets the open case: the worksheet's case-row
// slots filled from a store, and the database window's link to the
// worksheet.
#pragma once

#include "app/cases/databaseLinks.h"

class caseHost;
class dB;
class workSheet;

// Fills the host's case-row slots with store's addCase and selectAllCases.
// Each call first gives store the host's application link, so the
// database lies in the data folder the saved cases lie in. store and host
// must outlive the slots.
void connectCaseDatabase(caseHost& host, dB& store);

// The database window's view of a worksheet.
class databaseWorkSheet : public databaseWorkSheetLink {
public:
    explicit databaseWorkSheet(workSheet& sheet) : sheet(sheet) { }

    bool newCase(const std::vector<std::string>& info) override;
    bool openCase(const std::vector<std::string>& info) override;
    std::string getCaseFilePath(const std::string& caseFile) override;
    std::string getCaseFolder() override;
    bool readCaseFromFile(const std::string& path, int& number, int& version, std::vector<std::string>& upper,
        std::vector<std::string>& lower) override;
    std::string formatCaseCode(int number) override;

private:
    workSheet& sheet;
};
