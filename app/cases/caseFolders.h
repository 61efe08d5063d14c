// Saved case folders and case codes. A saved case lives in a folder of its
// own directly in the saved-cases folder (named by its case code, or "CASE_"
// and hexadecimal digits of the local time when that name is taken), holding
// its "case.xml" and its model files, and in a database row that keeps its
// case file name: the folder name + "/case.xml".
#pragma once

#include <string>

class workSheet;

// "C-" and the number, zero-padded to five digits (longer numbers in full).
std::string formatCaseCode(unsigned number);

struct caseFolder {
    // Full path of the new folder's "case.xml".
    std::string casePath;
    // That path relative to the saved-cases folder (the case file name).
    std::string fileName;
    // The new folder, for removal when the save fails.
    std::string folder;
};

// Creates the folder of a new case in `savedCases` (ending with '/'): the
// case code when that name is free and a plain name, else a unique "CASE_"
// name (created exclusively). False when no folder could be made.
bool createCaseFolder(const std::string& savedCases, const std::string& caseCode, caseFolder& out);
