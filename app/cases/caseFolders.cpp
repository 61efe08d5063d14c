/*
 * Turns a case number into its code and claims a folder for a new case, handing back the paths
 * that the save writes to, registers and removes on failure.
 */
#include "app/cases/caseFolders.h"

#include "app/cases/caseHost.h"
#include "engine/system/winBaseHelpers.h"
#include "platform/fs/files.h"

std::string formatCaseCode(unsigned number)
{
    // The prefix supplies the missing zeros: 42 takes "C-000" and becomes "C-00042".
    const char* prefix = number < 10 ? "C-0000"
        : number < 100               ? "C-000"
        : number < 1000              ? "C-00"
        : number < 10000             ? "C-0"
                                     : "C-";
    return prefix + std::to_string(number);
}

bool createCaseFolder(const std::string& savedCases, const std::string& caseCode, caseFolder& out)
{
    if (savedCases.empty())
        return false;
    std::string folder;
    if (isPlainFileName(caseCode)
        && plat::fs::createExclusiveFolder(savedCases + caseCode) == plat::fs::createResult::created) {
        folder = savedCases + caseCode;
    } else if (!VYR::SYSTEM::winBaseHelpers::getUniqueFoldername(folder, savedCases, "CASE_", true, false, true)) {
        return false;
    }
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    out.folder = folder;
    out.casePath = folder + "/case.xml";
    // Cut by length, so folder must begin with savedCases, its closing slash included.
    out.fileName = out.casePath.substr(savedCases.size());
    return true;
}
