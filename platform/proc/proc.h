// Processes of the current user, and the processor description.
#pragma once

#include <cstdint>
#include <string>

namespace plat::proc {

// Codes of killByName, as the engine reports them.
constexpr int KILL_DONE = 0;
constexpr int KILL_FAILED = 602;
constexpr int KILL_NOT_FOUND = 603;
constexpr int KILL_BAD_NAME = 632;

// Terminates (SIGKILL) the first process of this user, by ascending pid,
// whose executable name matches name: the base name of /proc/<pid>/exe,
// else its comm, compared ASCII case-insensitively with any ".exe" ignored
// on either side. Every process of the user is examined.
int killByName(const std::string& name);

struct cpuInfo {
    uint32_t mhz = 0;
    std::string vendor;
    std::string name;
    std::string identifier; // "x86 Family F Model M Stepping S"
};
// Processor 0 of cpuinfoText (the text of /proc/cpuinfo when empty); false
// when there is nothing to read. Missing fields stay 0 or empty.
bool readCpuInfo(cpuInfo& out, const std::string& cpuinfoText = std::string());

} // namespace plat::proc
