/*
 * Keeps one error code per thread and turns codes into text: a few Windows codes have fixed
 * wording here, and the rest go to strerror_r.
 */
#include "platform/win/errors.h"

#include <cstring>

namespace plat::win {

namespace {
// Nothing here clears it, so a code stays until the same thread calls setLastError again.
thread_local uint32_t lastError = ERROR_SUCCESS;
}

uint32_t getLastError() { return lastError; }

void setLastError(uint32_t code) { lastError = code; }

std::string formatMessage(uint32_t code)
{
    switch (code) {
    case ERROR_SUCCESS:
        return "The operation completed successfully.";
    case ERROR_INVALID_WINDOW_HANDLE:
        return "Invalid window handle.";
    case ERROR_CLASS_ALREADY_EXISTS:
        return "Class already exists.";
    case ERROR_CLASS_DOES_NOT_EXIST:
        return "Class does not exist.";
    case ERROR_ALREADY_EXISTS:
        return "Cannot create a file when that file already exists.";
    default:
        break;
    }
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not be the buffer.
    const char* text = ::strerror_r(static_cast<int>(code), buffer, sizeof buffer);
    // The string copies the text before buffer goes out of scope; a null text becomes an empty
    // string.
    return text ? std::string(text) : std::string();
}

} // namespace plat::win
