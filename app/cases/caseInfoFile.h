// The case information file ("info.xml", "c.xml" in older archives): the
// first top-level "CASE" element carries the patient and practice data as
// attributes, read into the worksheet's case strings. The date strings
// (YYYY-MM-DD) of the date of birth come with it (app/frame/isoDate.h).
#pragma once

#include "app/frame/isoDate.h"

#include <string>

class workSheet;

// Every listed attribute overwrites its entry (empty when missing); false,
// the strings unchanged, when the file does not parse or has no "CASE".
bool readCaseInfoFile(workSheet& sheet, const std::string& path);
