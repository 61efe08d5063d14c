// The case information file ("info.xml", "c.xml" in older archives): the
// first top-level "CASE" element carries the patient and practice data as
// attributes, read into the worksheet's case strings.
#pragma once

#include <string>

class workSheet;

// Every listed attribute overwrites its entry (empty when missing); false,
// the strings unchanged, when the file does not parse or has no "CASE".
bool readCaseInfoFile(workSheet& sheet, const std::string& path);
