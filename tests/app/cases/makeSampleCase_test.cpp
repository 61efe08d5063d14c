// The sample-case maker as a program: a write past the file-size limit
// (`ulimit -f`) ended it at once (SIGXFSZ), leaving its temporary folder
// with the scans' meshes in TMPDIR. It fails with its reason instead, and
// what it was to replace stays as it was.
#include "tests/support/fileSizeLimit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// Runs a program to its end under a file-size limit, as from a shell: its
// exit code, or -1 when a signal ended it.
int runUnderFileSizeLimit(const std::vector<std::string>& argv, rlim_t bytes)
{
    const pid_t pid = plat::testing::spawnUnderFileSizeLimit(argv, bytes);
    if (pid < 0)
        return -2;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(makeSampleCase, aWritePastTheFileSizeLimitFailsWithNothingLeftAndTheOldCaseKept)
{
    const fs::path home = std::getenv("HOME"), temporary = std::getenv("TMPDIR");
    const std::string scans = std::string(PLENVUE_SOURCE_DIR) + "/tests/data/scans/";
    const fs::path out = home / "sample.ortho", notice = home / "sample.ortho.NOTICE.md";
    std::ofstream(out) << "the old case";
    std::ofstream(notice) << "the old notice";
    // The offset form: no bite to settle, straight to the writes.
    EXPECT_EQ(runUnderFileSizeLimit({PLENVUE_MAKE_SAMPLE_CASE, scans + "upper.stl", scans + "lower.stl", out.string(),
                                        scans + "README.md", "0", "0", "0"},
                  300 * 1024),
        1);
    EXPECT_EQ(slurp(out), "the old case");
    EXPECT_EQ(slurp(notice), "the old notice");
    EXPECT_TRUE(fs::is_empty(temporary)) << fs::directory_iterator(temporary)->path();
}

} // namespace
