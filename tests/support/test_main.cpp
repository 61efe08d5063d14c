// Shared main of the test executables. Every test runs with HOME, the XDG
// folders and TMPDIR pointed at a fresh folder of its own, so no test reads
// or writes the user's files and no two tests see each other's. Every test
// also gets a fresh ScriptedProvider for message boxes and dialogs (a real
// box would wait forever), and windows stay headless records unless a
// display test asks for video. Text is drawn with the program's own font
// files only, whatever else the machine has.
#include "platform/dialog/scriptedProvider.h"
#include "platform/window/window.h"
#include "tests/support/pinnedFonts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

class privateHome : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        auto boxes = std::make_shared<plat::dialog::ScriptedProvider>();
        boxes->onUnexpected = [](const std::string& what) { ADD_FAILURE() << what; };
        plat::dialog::setProvider(boxes);
        char pattern[] = "/tmp/plenvue-test-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        if (!dir)
            return;
        current_ = dir;
        const std::filesystem::path root(current_);
        const struct {
            const char* var;
            const char* sub;
        } folders[] = {
            {"HOME", "home"},
            {"XDG_CONFIG_HOME", "config"},
            {"XDG_DATA_HOME", "data"},
            {"XDG_CACHE_HOME", "cache"},
            {"XDG_RUNTIME_DIR", "runtime"},
            {"TMPDIR", "tmp"},
        };
        for (const auto& f : folders) {
            const auto p = root / f.sub;
            std::filesystem::create_directories(p);
            std::filesystem::permissions(p, std::filesystem::perms::owner_all);
            ::setenv(f.var, p.c_str(), 1);
        }
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (current_.empty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(current_, ec);
        current_.clear();
    }

private:
    std::string current_;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    plat::testing::pinTestFonts();
    // A death test's child hears no test events, so the listener below never
    // gives it a provider: it starts with this one.
    auto boxes = std::make_shared<plat::dialog::ScriptedProvider>();
    boxes->onUnexpected = [](const std::string& what) { ADD_FAILURE() << what; };
    plat::dialog::setProvider(boxes);
    plat::window::useHeadlessVideo(true);
    ::testing::UnitTest::GetInstance()->listeners().Append(new privateHome);
    const int result = RUN_ALL_TESTS();
    // ctest runs a suite at a time and reports it skipped on this line,
    // which only a run whose every test skipped (none failed) prints.
    const auto* run = ::testing::UnitTest::GetInstance();
    if (result == 0 && run->skipped_test_count() > 0 && run->successful_test_count() == 0)
        std::printf("[ ALL SKIPPED ] %d tests\n", run->skipped_test_count());
    return result;
}
