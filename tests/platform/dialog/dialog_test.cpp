/*
 * Checks message boxes and the file, folder and colour dialogs without needing a screen. The
 * earlier tests send requests through the free functions to a scripted provider, which takes its
 * answers from expectations queued beforehand and keeps a record of what was asked. The later ones
 * call the static helpers of SystemProvider directly: one group turns a request into zenity's
 * argument list, the other turns zenity's exit status and output back into a button or a colour.
 * The last test really tries to start zenity, with PATH changed for the whole process until it
 * ends.
 */
#include "platform/dialog/dialog.h"
#include "platform/dialog/scriptedProvider.h"
#include "platform/fs/files.h"
#include "platform/win/messageBox.h"

#include <gtest/gtest.h>

#include "platform/window/mainThread.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace plat::win;
namespace pd = plat::dialog;

TEST(Dialog, unansweredBoxesGetTheirDefaultButton)
{
    struct Case {
        UINT flags;
        // MB_OK is zero, so MB_ICONWARNING alone is a box with just an OK button; icon bits must
        // not affect the answer.
        int answer;
    } cases[] = {{MB_OK, IDOK}, {MB_OKCANCEL, IDOK}, {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL}, {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, IDNO}, {MB_YESNOCANCEL, IDYES}, {MB_ICONWARNING, IDOK}};
    for (const auto& c : cases)
        EXPECT_EQ(pd::defaultAnswer(c.flags), c.answer) << c.flags;
}

TEST(Dialog, theScriptAnswersInOrderAndRecordsEveryRequest)
{
    // The exact request counts below hold only if the script starts this test with no earlier
    // requests.
    auto* script = pd::scriptedProvider();
    ASSERT_NE(script, nullptr);
    // The expected text is just the start of the real one. IDYES differs from the default button,
    // No, so the answer can only have come from the script.
    script->expectMessageBox("Delete", IDYES);
    // The scripted path has no extension, so saveFile has to add the request's: "/tmp/x/snap"
    // becomes "/tmp/x/snap.png".
    script->expect(pd::ScriptedProvider::Kind::SaveFile, "Save", {0, true, "/tmp/x/snap", 0});
    EXPECT_EQ(pd::messageBox(0, "Delete the patient?", "Plenvue", MB_YESNO | MB_DEFBUTTON2), IDYES);
    pd::FileRequest save;
    save.title = "Save snapshot";
    save.defaultExtension = "png";
    std::string path;
    EXPECT_TRUE(pd::saveFile(save, path));
    EXPECT_EQ(path, "/tmp/x/snap.png");
    EXPECT_EQ(script->pendingExpectations(), 0u);
    // This is a copy and stays at two entries, which is why the colour request below is read
    // through a new call to requests().
    const auto requests = script->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].caption, "Plenvue");
    EXPECT_EQ(requests[0].flags, MB_YESNO | MB_DEFBUTTON2);
    EXPECT_EQ(requests[1].text, "Save snapshot");
    EXPECT_EQ(requests[1].flags, 0u) << "a dialog has no box flags";

    script->expect(pd::ScriptedProvider::Kind::ChooseColor, "", {0, true, {}, 0x00336699});
    pd::ColorRequest colour;
    EXPECT_TRUE(pd::chooseColor(colour));
    EXPECT_EQ(colour.color, 0x00336699u);
    ASSERT_EQ(script->requests().size(), 3u);
    EXPECT_EQ(script->requests()[2].kind, pd::ScriptedProvider::Kind::ChooseColor);
    EXPECT_EQ(script->requests()[2].flags, 0u) << "a colour dialog has no box flags";
}

TEST(Dialog, anUnexpectedRequestIsReportedAndGetsTheDefault)
{
    auto* script = pd::scriptedProvider();
    std::vector<std::string> reports;
    script->onUnexpected = [&](const std::string& what) { reports.push_back(what); };
    // With nothing queued, MB_DEFBUTTON2 picks the second button, No; the folder dialog has no
    // default button and counts as cancelled.
    EXPECT_EQ(pd::messageBox(0, "Quit?", "Plenvue", MB_YESNO | MB_DEFBUTTON2), IDNO);
    std::string folder;
    EXPECT_FALSE(pd::browseFolder(0, "Choose", folder));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].find("Quit?"), std::string::npos);
}

TEST(Dialog, aWorkersBoxIsShownOnTheMainThread)
{
    auto* script = pd::scriptedProvider();
    script->expectMessageBox("from a worker", IDOK);
    // Zero can stand for "no answer yet" because button ids start at 1.
    std::atomic<int> answer{0};
    std::thread worker([&] { answer = pd::messageBox(0, "from a worker", "VYR", MB_OK); });
    // The main thread has to keep running queued calls while the worker waits for its box; joining
    // first would leave nobody to show it.
    while (answer == 0)
        plat::drainMainThreadCalls();
    worker.join();
    EXPECT_EQ(answer.load(), IDOK);
}

TEST(Dialog, zenityArgumentsCarryFiltersAndSaveFlags)
{
    pd::FileRequest r;
    r.title = "Apri";
    r.filters = {{"All Plenvue Files (*.ortho;*.orthoipad)", "*.ortho;*.orthoipad"}, {"All files", "*.*"}};
    r.initialName = "case.ortho";
    r.confirmOverwrite = true;
    // confirmOverwrite is set, yet the open form must not carry it. Each filter's semicolons
    // become spaces after the bar, as zenity expects.
    const auto open = pd::SystemProvider::fileArguments(r, false);
    EXPECT_EQ(open,
        (std::vector<std::string>{"--file-selection", "--title=Apri", "--filename=case.ortho",
            "--file-filter=All Plenvue Files (*.ortho;*.orthoipad) | *.ortho *.orthoipad",
            "--file-filter=All files | *.*"}));
    const auto save = pd::SystemProvider::fileArguments(r, true);
    EXPECT_EQ(save[2], "--save");
    EXPECT_EQ(save[3], "--confirm-overwrite");
    // The default extension is added only to a name that has none, so "b.jpg" keeps its own.
    EXPECT_EQ(pd::SystemProvider::withDefaultExtension("/a/b", "png"), "/a/b.png");
    EXPECT_EQ(pd::SystemProvider::withDefaultExtension("/a/b.jpg", "png"), "/a/b.jpg");
    std::uint32_t c = 0;
    EXPECT_TRUE(pd::SystemProvider::parseColor("rgb(255,128,1)", c));
    // Red sits in the lowest byte, as in a Windows COLORREF: 255, 128, 1 gives FF, then 80, then
    // 01 on top.
    EXPECT_EQ(c, 0x0180FFu);
    EXPECT_TRUE(pd::SystemProvider::parseColor("#0a0b0c", c));
    EXPECT_EQ(c, 0x0C0B0Au);
    EXPECT_FALSE(pd::SystemProvider::parseColor("blue", c));
}

// The zenity form of a message box: the same buttons, default and answers;
// Escape or closing (exit 1, nothing printed) answers as in the SDL box.
TEST(Dialog, zenityMessageBoxesKeepButtonsDefaultAndAnswers)
{
    using SP = pd::SystemProvider;
    // The caption's single byte E8 must come out as UTF-8, C3 A8. Backslashes in the text are
    // doubled so that zenity does not read them as escapes, and --no-markup keeps "<b>" literal.
    const auto args = SP::messageBoxArguments(
        "Chiudere Plenvue? C:\\casi\\1 <b>", "Plenvue \xE8", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(args,
        (std::vector<std::string>{"--question", "--ok-label=Yes", "--cancel-label=No", "--default-cancel",
            "--title=Plenvue \xC3\xA8", "--text=Chiudere Plenvue? C:\\\\casi\\\\1 <b>", "--no-markup"}));
    struct Case {
        UINT flags;
        const char* first;
        bool defaultCancel;
    } kinds[] = {{MB_OK | MB_ICONERROR, "--error", false}, {MB_ICONWARNING, "--warning", false},
        {MB_ICONINFORMATION, "--info", false}, {MB_OKCANCEL | MB_DEFBUTTON2, "--question", true},
        {MB_YESNO, "--question", false}, {MB_YESNOCANCEL, "--question", false}};
    for (const auto& k : kinds) {
        const auto a = SP::messageBoxArguments("t", "c", k.flags);
        EXPECT_EQ(a.front(), k.first) << k.flags;
        EXPECT_EQ(std::count(a.begin(), a.end(), "--default-cancel"), k.defaultCancel ? 1 : 0) << k.flags;
    }
    // Three buttons: No is the extra one, so that Escape answers Cancel.
    const auto three = SP::messageBoxArguments("t", "c", MB_YESNOCANCEL);
    EXPECT_EQ(std::count(three.begin(), three.end(), "--cancel-label=Cancel"), 1);
    EXPECT_EQ(std::count(three.begin(), three.end(), "--extra-button=No"), 1);

    // Exit status 1 is shared by Cancel and the extra button, so the printed label decides: "No"
    // gives IDNO, nothing gives IDCANCEL. A box with only OK answers IDOK either way.
    struct Answer {
        UINT flags;
        int status;
        const char* output;
        int answer;
    } answers[] = {{MB_OK, 0, "", IDOK}, {MB_OK, 1, "", IDOK}, {MB_OKCANCEL, 0, "", IDOK},
        {MB_OKCANCEL, 1, "", IDCANCEL}, {MB_YESNO, 0, "", IDYES}, {MB_YESNO | MB_DEFBUTTON2, 1, "", IDNO},
        {MB_YESNOCANCEL, 0, "", IDYES}, {MB_YESNOCANCEL, 1, "No", IDNO}, {MB_YESNOCANCEL, 1, "", IDCANCEL},
        // Killed, failed or missing: not shown.
        {MB_YESNO, -1, "", -1}, {MB_OK, 255, "", -1}, {MB_OK, 5, "", -1}};
    for (const auto& a : answers)
        EXPECT_EQ(SP::messageBoxAnswer(a.flags, a.status, a.output), a.answer) << a.flags << " " << a.status;

    // Shown nowhere: the answer that lets the user go on.
    EXPECT_EQ(pd::proceedAnswer(MB_YESNO | MB_DEFBUTTON2), IDYES);
    EXPECT_EQ(pd::proceedAnswer(MB_YESNOCANCEL), IDYES);
    // The default button plays no part here: defaultAnswer gives IDCANCEL for these same flags.
    EXPECT_EQ(pd::proceedAnswer(MB_OKCANCEL | MB_DEFBUTTON2), IDOK);
    EXPECT_EQ(pd::proceedAnswer(MB_ICONERROR), IDOK);
}

// Where zenity cannot be started, a box is not shown and a file dialog is
// cancelled, and each attempt gives back every descriptor it opened.
TEST(Dialog, withoutZenityNothingIsShownAndNoDescriptorIsLeftOpen)
{
    plat::fs::TempDir nowhere;
    const char* path = std::getenv("PATH");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const std::string savedPath = path ? path : "";
    ::setenv("PATH", nowhere.path().c_str(), 1);
    // Listing the directory opens a descriptor of its own, but it is counted both before and
    // after, so it cancels out.
    auto openDescriptors = [] {
        return std::distance(
            std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
    };
    const auto before = openDescriptors();
    pd::SystemProvider system;
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(pd::SystemProvider::zenityMessageBox("t", "c", MB_YESNO), -1);
        // A cancelled dialog must leave the caller's path as it was.
        std::string chosen = "kept";
        EXPECT_FALSE(system.openFile(pd::FileRequest{}, chosen));
        EXPECT_EQ(chosen, "kept");
    }
    EXPECT_EQ(openDescriptors(), before);
    ::setenv("PATH", savedPath.c_str(), 1);
}
