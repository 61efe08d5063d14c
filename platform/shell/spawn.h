// Starting programs: always from an argument vector with posix_spawnp,
// never through a shell. Children that outlive a wait are reaped by a layer
// thread, so none is left a zombie.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::shell {

// A started child. Moving it hands over the duty to wait for it; a child
// nobody waited for is reaped in the background.
class Child {
public:
    Child() = default;
    explicit Child(int pid) : pid_(pid) { }
    Child(Child&& o) noexcept : pid_(o.pid_), exit_(o.exit_), done_(o.done_) { o.pid_ = -1; }
    Child& operator=(Child&& o) noexcept;
    ~Child();

    bool started() const { return pid_ > 0; }
    int pid() const { return pid_; }
    // Waits up to ms milliseconds (0xFFFFFFFF: no limit); true once the
    // child has ended.
    bool wait(uint32_t ms);
    // The exit code once ended (128 + signal for a killed child).
    int exitCode() const { return exit_; }

private:
    int pid_ = -1;
    int exit_ = -1;
    bool done_ = false;
};

// Starts argv[0] (looked up on PATH) with argv, in currentDirectory when not
// empty. A child that failed to start reports started() false (last error
// set).
Child spawn(const std::vector<std::string>& argv, const std::string& currentDirectory = std::string());

// Splits a Windows command line into arguments: blanks separate, double
// quotes group, 2n backslashes before a quote give n and open or close the
// group, 2n+1 give n and a literal quote.
std::vector<std::string> splitCommandLine(const std::string& commandLine);

// Absolute form of a file argument (relative to the working folder), so it
// never reads as an option.
std::string absoluteFile(const std::string& path);

} // namespace plat::shell
