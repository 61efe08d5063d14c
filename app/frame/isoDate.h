// The date strings (YYYY-MM-DD) in which the case, the patient database and
// its forms keep a date of birth, and from which the information panel
// tells the patient's age.
#pragma once

#include <string>

// "YYYY-MM-DD"; false (out empty) unless 1 <= day <= 31, 1 <= month <= 12
// and 1900 <= year <= the current local year.
bool formatIsoDate(unsigned day, unsigned month, unsigned year, std::string& out);
// Exactly ten characters; year from 0-3, month 5-6, day 8-9, each a whole
// number. Outputs are zeroed before their part is read.
bool parseIsoDate(const std::string& text, int& year, int& month, int& day);
