// The real zenity under Xvfb, driven with xdotool as a person would: the
// open dialog (type the path, Return) and the message box that stands in
// for SDL's where the X server has no core fonts (Return takes the
// default, Tab then Return the other button). Skipped without zenity.
#include "platform/dialog/dialog.h"
#include "platform/win/messageBox.h"
#include "tests/support/displayFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace {

using plat::testing::onPath;

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Waits for a window titled titlePattern, focuses it and acts, until it is
// gone; after two minutes it is closed, so that the test fails instead of
// hanging (GTK has taken half a minute to show a dialog on a loaded
// machine). False when no such window was seen.
bool answerWindow(const std::string& titlePattern, const std::function<void()>& act)
{
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::seconds(120);
    const auto up = [&] { return plat::testing::runProgram({"xdotool", "search", "--name", titlePattern}) == 0; };
    bool seen = false;
    while (clock::now() < end) {
        if (!up()) {
            if (seen)
                return true;
            pause(100);
            continue;
        }
        seen = true;
        if (plat::testing::runProgram({"xdotool", "search", "--name", titlePattern, "windowfocus", "--sync", "%1"})
            != 0)
            continue;
        act();
        for (int i = 0; i < 30 && up(); ++i)
            pause(100);
    }
    plat::testing::runProgram({"xdotool", "search", "--name", titlePattern, "windowkill", "%1"});
    return seen;
}

// The same, pressing keys.
bool answerWindow(const std::string& titlePattern, const std::vector<std::string>& keys)
{
    return answerWindow(titlePattern, [&] {
        pause(500);
        std::vector<std::string> press{"xdotool", "key", "--delay", "100"};
        press.insert(press.end(), keys.begin(), keys.end());
        plat::testing::runProgram(press);
    });
}

TEST(ZenityDisplay, aPathTypedIntoTheRealOpenDialogIsTheChosenFile)
{
    if (!onPath("zenity") || !onPath("xdotool") || !std::getenv("DISPLAY"))
        GTEST_SKIP() << "no zenity, xdotool or display";
    const auto file = std::filesystem::temp_directory_path() / "upper arch.stl";
    std::ofstream(file) << "solid upper\nendsolid upper\n";

    const std::string title = "Open a study model (smoke test)";
    const std::string titlePattern = "^Open a study model \\(smoke test\\)$";
    plat::dialog::FileRequest request;
    request.title = title;
    request.filters = {{"Models", "*.stl;*.ply"}};
    request.mustExist = true;

    // The person at the keyboard: opens the dialog's location field
    // (Ctrl+L), types the path over whatever is there and presses Return;
    // tries again while the dialog stays up (GTK may still be busy and lose
    // keys).
    std::thread person([&] {
        answerWindow(titlePattern, [&] {
            pause(500);
            plat::testing::runProgram({"xdotool", "key", "ctrl+l"});
            pause(300);
            plat::testing::runProgram({"xdotool", "key", "ctrl+a"});
            plat::testing::runProgram({"xdotool", "type", "--delay", "20", file.string()});
            pause(300);
            plat::testing::runProgram({"xdotool", "key", "Return"});
        });
    });

    plat::dialog::SystemProvider zenity;
    std::string chosen;
    const bool ok = zenity.openFile(request, chosen);
    person.join();
    ASSERT_TRUE(ok) << "the dialog did not answer";
    EXPECT_EQ(chosen, file.string());
}

TEST(ZenityDisplay, theMessageBoxShowsTheQuestionAndAnswersWithTheButtonPressed)
{
    if (!onPath("zenity") || !onPath("xdotool") || !std::getenv("DISPLAY"))
        GTEST_SKIP() << "no zenity, xdotool or display";
    using namespace plat::win;
    const UINT closeQuestion = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
    struct Case {
        const char* title;
        std::vector<std::string> keys;
        int answer;
    } cases[] = {
        {"Close question - Return", {"Return"}, IDNO}, // the second button is the default
        {"Close question - Tab Return", {"Tab", "Return"}, IDYES},
        {"Close question - Escape", {"Escape"}, IDNO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string pattern = std::string("^") + c.title + "$";
        bool seen = false;
        std::thread person([&] { seen = answerWindow(pattern, c.keys); });
        const int answer = plat::dialog::SystemProvider::zenityMessageBox("Close the program?", c.title, closeQuestion);
        person.join();
        EXPECT_TRUE(seen) << "no box on screen";
        EXPECT_EQ(answer, c.answer);
    }
}

// A question on screen when the program is told to end (a logout, a kill)
// is ended, and answers as Escape does: the program, on its way out, must
// not go on as if the user had said Yes to "Do you want to delete ...?".
// In a child: once dismissed, boxes stay dismissed for the process.
TEST(ZenityDisplay, aQuestionEndedAsTheProgramEndsAnswersAsEscape)
{
    if (!onPath("zenity") || !onPath("xdotool") || !std::getenv("DISPLAY"))
        GTEST_SKIP() << "no zenity, xdotool or display";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using namespace plat::win;
    EXPECT_EXIT(
        {
            std::thread([] {
                // The question's window on the screen, then the program ends;
                // 9 when it never came.
                const bool seen = answerWindow("^Delete the case$", [] { plat::dialog::dismissOpenDialogs(); });
                if (!seen)
                    std::_Exit(9);
            }).detach();
            std::_Exit(plat::dialog::SystemProvider::zenityMessageBox(
                "Do you want to delete 12-0034?", "Delete the case", MB_YESNO | MB_ICONQUESTION));
        },
        ::testing::ExitedWithCode(IDNO), "");
}

} // namespace
