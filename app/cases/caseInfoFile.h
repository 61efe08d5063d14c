// The case information file ("info.xml", "c.xml" in older archives): the
// first top-level "CASE" element carries the patient and practice data as
// attributes, read into the worksheet's case strings. Also the date strings
// (YYYY-MM-DD) of the date of birth that the case, the database and its
// forms keep.
#pragma once

#include <string>

class workSheet;

// Every listed attribute overwrites its entry (empty when missing); false,
// the strings unchanged, when the file does not parse or has no "CASE".
bool readCaseInfoFile(workSheet& sheet, const std::string& path);

// "YYYY-MM-DD"; false (out empty) unless 1 <= day <= 31, 1 <= month <= 12
// and 1900 <= year <= the current local year.
bool formatIsoDate(unsigned day, unsigned month, unsigned year, std::string& out);
// Exactly ten characters; year from 0-3, month 5-6, day 8-9, each a whole
// number. Outputs are zeroed before their part is read.
bool parseIsoDate(const std::string& text, int& year, int& month, int& day);
