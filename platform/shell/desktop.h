// The desktop's mail, print and browser programs, started from argument
// vectors (xdg-email, lp, xdg-open); file arguments are made absolute so
// none reads as an option.
#pragma once

#include <string>

namespace plat::shell {

// xdg-email [--subject S] [--body B] [--attach FILE] [address]: an empty
// subject or body is left out (xdg-email refuses an empty one). Never waits
// for the mail program: true when xdg-email exited with 0 or was still
// running after a short start-up wait (it may run the mail program itself
// until the message is closed); false when it could not be started or
// failed within that wait. An address starting with '-' is refused.
bool sendMail(
    const std::string& attachment, const std::string& subject, const std::string& body, const std::string& address);

// lp -- FILE, handed over as the mail is: never waits for lp beyond the
// same short start-up wait; true when lp accepted the job (exit 0) or was
// still running then, false when it could not be started or failed within
// that wait (no printer, no default destination).
bool printFile(const std::string& file);

// xdg-open for http and https addresses only.
bool openUrl(const std::string& url);

} // namespace plat::shell
