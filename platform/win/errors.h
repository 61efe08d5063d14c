// Error codes that callers compare against, and the per-thread last error
// that the layer's calls set (as GetLastError reports it). Codes without a
// Windows meaning callers test are errno values.
#pragma once

#include <cstdint>
#include <string>

namespace plat::win {

constexpr uint32_t ERROR_SUCCESS = 0;
constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr uint32_t ERROR_ACCESS_DENIED = 5;
constexpr uint32_t ERROR_INVALID_HANDLE = 6;
constexpr uint32_t ERROR_ALREADY_EXISTS = 183;
constexpr uint32_t ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr uint32_t ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr uint32_t ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr uint32_t ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// The calling thread's last error; 0 until a call sets it.
uint32_t getLastError();
void setLastError(uint32_t code);

// The system text of a code, as FormatMessage gave it: our own words for the
// Windows codes above, strerror for errno values.
std::string formatMessage(uint32_t code);

} // namespace plat::win
