/*
 * Uses Linux's /proc to kill a process by executable name and to describe the processor.
 * killByName lists the numeric entries, passes over those of other users, and compares the names
 * that executableName reads and normalName brings to one form. readCpuInfo parses "key : value"
 * lines, from the text it is given or from /proc/cpuinfo itself. Nothing is cached between calls.
 */
#include "platform/proc/proc.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat::proc {

namespace {

// Letters are folded first, so "Setup.EXE" and "setup" both end as "setup". A name that is just
// ".exe" is kept rather than emptied.
std::string normalName(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    if (s.size() > 4 && s.compare(s.size() - 4, 4, ".exe") == 0)
        s.resize(s.size() - 4);
    return s;
}

std::string executableName(int pid)
{
    const std::string base = "/proc/" + std::to_string(pid);
    std::vector<char> buffer(4096);
    // readlink writes no terminating zero, so its return value bounds the string. It fails for
    // kernel threads, which have no executable; comm then gives the name.
    const ssize_t n = ::readlink((base + "/exe").c_str(), buffer.data(), buffer.size() - 1);
    if (n > 0) {
        std::string path(buffer.data(), size_t(n));
        // Linux appends this to the link once the file of a running program is removed; left on,
        // the name would not match.
        const std::string deleted = " (deleted)";
        if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
            path.resize(path.size() - deleted.size());
        const size_t slash = path.find_last_of('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    std::ifstream comm(base + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

std::string trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t");
    const size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

} // namespace

int killByName(const std::string& name)
{
    if (name.empty() || name.size() > 260)
        return KILL_BAD_NAME;
    const std::string wanted = normalName(name);
    std::vector<int> pids;
    if (DIR* dir = ::opendir("/proc")) {
        while (const dirent* e = ::readdir(dir)) {
            char* end = nullptr;
            const long pid = std::strtol(e->d_name, &end, 10);
            if (end && *end == '\0' && pid > 0)
                pids.push_back(int(pid));
        }
        ::closedir(dir);
    }
    // readdir promises no order, and the lowest matching pid must win.
    std::sort(pids.begin(), pids.end());
    const uid_t me = ::geteuid();
    for (int pid : pids) {
        struct stat st { };
        // A process may have ended since the listing; stat then fails and the pid is passed over.
        if (::stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0 || st.st_uid != me)
            continue;
        if (normalName(executableName(pid)) != wanted)
            continue;
        // The first match settles the result: if its kill fails, no later process is tried.
        return ::kill(pid, SIGKILL) == 0 ? KILL_DONE : KILL_FAILED;
    }
    return KILL_NOT_FOUND;
}

bool readCpuInfo(cpuInfo& out, const std::string& cpuinfoText)
{
    out = cpuInfo{};
    std::string text = cpuinfoText;
    if (text.empty()) {
        std::ifstream in("/proc/cpuinfo");
        if (!in)
            return false;
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    if (text.empty())
        return false;
    std::istringstream lines(text);
    std::string line, family, model, stepping;
    bool seenProcessor = false;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            if (seenProcessor && trim(line).empty())
                break; // end of processor 0
            continue;
        }
        const std::string key = trim(line.substr(0, colon));
        const std::string value = trim(line.substr(colon + 1));
        if (key == "processor") {
            if (seenProcessor)
                break;
            seenProcessor = true;
        } else if (key == "cpu MHz") {
            // strtod stops at the first character it cannot use and the cast drops the fraction:
            // "2400.123" gives 2400.
            out.mhz = uint32_t(std::strtod(value.c_str(), nullptr));
        } else if (key == "vendor_id") {
            out.vendor = value;
        } else if (key == "model name") {
            out.name = value;
        } else if (key == "cpu family") {
            family = value;
        } else if (key == "model") {
            model = value;
        } else if (key == "stepping") {
            stepping = value;
        }
    }
    if (!family.empty())
        out.identifier = "x86 Family " + family + " Model " + model + " Stepping " + stepping;
    return true;
}

} // namespace plat::proc
