// Clicks and keys a person gives the owner window while a real box or
// dialog is up are gone when it closes, as on Windows, where the disabled
// owner never gets them: they must not run a second command once the box
// is answered (a click on the mail item behind the mail failure box mailed
// again). Their releases still come, so that nothing stays held; they also
// show that the input did reach the window. The box is SDL's where the X
// server has core fonts, else zenity's (not in the address sanitizer's
// build, see below); the dialog is zenity's. Skipped without zenity.
#include "platform/dialog/dialog.h"
#include "platform/win/messageBox.h"
#include "platform/win/messages.h"
#include "tests/support/displayFixture.h"
#include "tests/support/systemDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace plat::win;
using plat::testing::onPath;
using plat::testing::programOutput;
using plat::testing::runProgram;

// The X ids of the windows shown on the screen's top level. The class
// pattern "" takes every window, also SDL's box, which has no class and
// whose UTF-8 title xdotool's name search cannot read.
std::vector<std::string> shownWindows()
{
    std::vector<std::string> ids;
    std::istringstream lines(programOutput({"xdotool", "search", "--onlyvisible", "--maxdepth", "1", "--class", ""}));
    for (std::string id; std::getline(lines, id);)
        if (!id.empty())
            ids.push_back(id);
    return ids;
}

// A shown window that was not among `before` ("" when none).
std::string newWindow(const std::vector<std::string>& before)
{
    for (const auto& id : shownWindows())
        if (std::find(before.begin(), before.end(), id) == before.end())
            return id;
    return {};
}

// Shows a real box or dialog with `show` and plays the person meanwhile:
// once it is up, `onSight` is given its id (once), then it takes the keyboard
// and gets `answer`, again while it stays up. After the wait limit it is
// closed, so that the test fails instead of hanging. False when nothing came
// on screen.
bool showAndAnswer(
    const std::function<void()>& show, const char* answer, const std::function<void(const std::string&)>& onSight)
{
    const auto before = shownWindows();
    std::atomic<bool> closed{false};
    bool seen = false;
    std::thread person([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(plat::testing::waitLimitMs);
        bool sighted = false;
        while (!closed) {
            const std::string box = newWindow(before);
            if (box.empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            seen = true;
            if (std::chrono::steady_clock::now() > end) {
                runProgram({"xdotool", "windowkill", box});
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            if (!sighted) {
                onSight(box);
                sighted = true;
            }
            runProgram({"xdotool", "windowfocus", box});
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            runProgram({"xdotool", "key", answer});
            for (int i = 0; i < 30 && !closed && newWindow(before) == box; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    show();
    closed = true;
    person.join();
    return seen;
}

class OwnerInputDisplay : public plat::testing::DisplayFixture { };

TEST_F(OwnerInputDisplay, clicksAndKeysOnTheOwnerWhileARealBoxOrDialogIsUpAreDropped)
{
    if (!onPath("zenity") || !onPath("xdotool"))
        GTEST_SKIP() << "no zenity or xdotool";
    // Real boxes and dialogs for this test.
    const plat::testing::SystemDialogs dialogs;
    const std::string owner = windowIdText();
    struct Case {
        const char* what;
        std::function<void()> show;
        const char* answer;
    };
    std::vector<Case> cases = {
#if !defined(__SANITIZE_ADDRESS__)
        // SDL shows its box from a forked copy of the program; under the
        // address sanitizer that copy can stop for ever on the allocator's
        // lock, held at the fork by the thread that plays the person here.
        {"mail failure box",
            [&] {
                plat::dialog::messageBox(
                    hwnd_, "No mail program could be started.", "Snapshot not mailed", MB_OK | MB_ICONERROR);
            },
            "Return"},
#endif
        {"open dialog",
            [&] {
                plat::dialog::FileRequest request;
                request.owner = hwnd_;
                request.title = "Open a study model";
                std::string path;
                plat::dialog::openFile(request, path);
            },
            "Escape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages_.clear();
        // Once the box is up, the person moves it off the owner (with no
        // window manager it may come up over it), clicks on the owner, gives
        // it the keyboard and types there, then answers the box.
        const bool seen = showAndAnswer(c.show, c.answer, [&](const std::string& box) {
            runProgram({"xdotool", "windowmove", box, "640", "480"});
            runProgram({"xdotool", "mousemove", "--window", owner, "40", "50"});
            runProgram({"xdotool", "click", "1"});
            runProgram({"xdotool", "windowfocus", owner});
            runProgram({"xdotool", "key", "--window", owner, "a"});
        });
        ASSERT_TRUE(seen) << "nothing came on screen";
        bool buttonUp = false, keyUp = false;
        EXPECT_TRUE(pumpUntil([&](const MSG& m) {
            buttonUp = buttonUp || m.message == WM_LBUTTONUP;
            keyUp = keyUp || (m.message == WM_KEYUP && m.wParam == 'A');
            return buttonUp && keyUp;
        })) << "the releases did not come: button "
            << buttonUp << ", key " << keyUp;
        pumpIdle();
        for (const MSG& m : messages_) {
            EXPECT_NE(m.message, WM_LBUTTONDOWN);
            EXPECT_NE(m.message, WM_LBUTTONDBLCLK);
            EXPECT_NE(m.message, WM_KEYDOWN) << "key " << m.wParam;
            EXPECT_NE(m.message, WM_CHAR) << "character " << m.wParam;
        }
    }
}

// A box or dialog that closes over a pointer at rest leaves the pointer on
// the owner, which never saw it come back: SDL reports no move for it, and
// the owner, told that the pointer left for the box, sent its keys to no
// widget until the pointer moved (in the main window no key acted after the
// close question was answered No). Moves made on the owner while the box was
// up are dropped with the rest of its input, so there too the owner last
// heard of another place. As on Windows, where a window that appears or goes
// under the pointer gives the one below a mouse move, the owner hears where
// the pointer rests once it takes input again.
TEST_F(OwnerInputDisplay, theOwnerLearnsWhereThePointerRestsWhenABoxOrDialogCloses)
{
    if (!onPath("zenity") || !onPath("xdotool"))
        GTEST_SKIP() << "no zenity or xdotool";
    const plat::testing::SystemDialogs dialogs;
    const std::string owner = windowIdText();
    [[maybe_unused]] const auto closeQuestion = [&] {
        plat::dialog::messageBox(
            hwnd_, "Do you want to close the program?", "Plenvue", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    };
    const auto openDialog = [&] {
        plat::dialog::FileRequest request;
        request.owner = hwnd_;
        request.title = "Open a study model";
        std::string path;
        plat::dialog::openFile(request, path);
    };
    struct Case {
        const char* what;
        std::function<void()> show;
        const char* answer;
        // The box comes over the resting pointer; else it stands apart
        // and the pointer moves to (60, 70) on the owner meanwhile.
        bool overThePointer;
    };
    std::vector<Case> cases = {
#if !defined(__SANITIZE_ADDRESS__)
        // See above: SDL's box under the address sanitizer.
        {"close question over the pointer", closeQuestion, "Return", true},
        {"close question apart, the pointer moved on the owner", closeQuestion, "Return", false},
#endif
        {"open dialog over the pointer", openDialog, "Escape", true},
        {"open dialog apart, the pointer moved on the owner", openDialog, "Escape", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int x = c.overThePointer ? 40 : 60, y = c.overThePointer ? 50 : 70;
        const auto atRest = [&](const MSG& m) { return m.message == WM_MOUSEMOVE && m.lParam == makeLParam(x, y); };
        ASSERT_EQ(runProgram({"xdotool", "mousemove", "40", "50"}), 0);
        ASSERT_TRUE(pumpUntil([](const MSG& m) { return m.message == WM_MOUSEMOVE && m.lParam == makeLParam(40, 50); }))
            << "the owner did not see the pointer come";
        messages_.clear();
        // Once the box is up, the person puts it over the owner under the
        // resting pointer, or apart with the pointer moved on the owner, and
        // answers it from the keyboard.
        const bool seen = showAndAnswer(c.show, c.answer, [&](const std::string& box) {
            if (c.overThePointer) {
                runProgram({"xdotool", "windowmove", "--sync", box, "0", "0"});
            } else {
                runProgram({"xdotool", "windowmove", "--sync", box, "640", "480"});
                runProgram({"xdotool", "mousemove", "--window", owner, "60", "70"});
            }
        });
        ASSERT_TRUE(seen) << "nothing came on screen";
        EXPECT_TRUE(pumpUntil(atRest)) << "the owner did not hear where the pointer rests";
        // Out again, so that the next case's pointer comes in anew.
        runProgram({"xdotool", "mousemove", "1270", "1015"});
        pumpIdle();
    }
}

} // namespace
