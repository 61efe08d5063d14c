// Snapshots of the main window under Xvfb: saved through the save dialog
// (the extension picks the format), mailed through the real xdg-email to a
// mail client that records what it gets (registered as the mailto: handler
// in the test's own XDG folders), and printed through lp, replaced by a
// recording script on PATH. A mail or print program that stays open holds
// nothing up, one that fails at once is told, and the picture it was given
// outlives the program.
#include "tests/app/main/mainWindowSupport.h"

#include "engine/core/img.h"
#include "engine/gui/widgets/buttongroup.h"
#include "engine/system/inputContext.h"
#include "engine/system/winBaseHelpers.h"
#include "platform/win/codepage.h"
#include "tests/support/captionContrast.h"
#include "tests/support/fileSizeLimit.h"
#include "tests/support/systemDialogs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace mainWindowTesting;
using namespace VYR;

namespace {

class Snapshot : public mainWindowFixture {
protected:
    // A program on PATH that appends its arguments, one a line, to a log,
    // then ends with exitCode; with a file to wait for, it stays until that
    // file is there (as xdg-email running a mail program stays while the
    // message is open) and then logs "ended".
    fs::path fakeProgram(const std::string& name, int exitCode = 0, const fs::path& waitFor = fs::path())
    {
        const fs::path bin = fs::path(std::getenv("HOME")) / "bin";
        fs::create_directories(bin);
        const fs::path log = bin / (name + ".log");
        std::ofstream script(bin / name);
        script << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" << log.string() << "'; done\necho --- >> '"
               << log.string() << "'\n";
        if (!waitFor.empty())
            script << "i=0\nwhile [ ! -e '" << waitFor.string()
                   << "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\necho ended >> '" << log.string()
                   << "'\n";
        script << "exit " << exitCode << "\n";
        script.close();
        fs::permissions(bin / name, fs::perms::owner_all);
        const std::string path = bin.string() + ":" + std::getenv("PATH");
        ::setenv("PATH", path.c_str(), 1);
        return log;
    }
    // A mail client registered for mailto: in the test's XDG folders (as a
    // desktop would have one): it appends each address it is started with,
    // one a line, to a log, and exits with exitCode.
    fs::path mailClient(int exitCode = 0)
    {
        const fs::path data = std::getenv("XDG_DATA_HOME");
        const fs::path config = std::getenv("XDG_CONFIG_HOME");
        fs::create_directories(data / "applications");
        fs::create_directories(config);
        const fs::path script = data / "mail-client.sh";
        const fs::path log = data / "mail-client.log";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" << log.string() << "'; done\nexit "
                              << exitCode << "\n";
        fs::permissions(script, fs::perms::owner_all);
        std::ofstream(data / "applications" / "mail-client.desktop")
            << "[Desktop Entry]\nType=Application\nName=Mail client\nExec=" << script.string()
            << " %u\nMimeType=x-scheme-handler/mailto;\n";
        std::ofstream(config / "mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/mailto=mail-client.desktop\n";
        // No desktop's own opener: xdg-email takes the registered handler.
        for (const char* var :
            {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
            ::unsetenv(var);
        return log;
    }
    static std::vector<std::string> lines(const fs::path& file)
    {
        std::vector<std::string> out;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
};

TEST_F(Snapshot, savingAsBmpWritesTheDrawnWindowAndConfirmsWithThePath)
{
    start();
    const std::string path = (fs::path(std::getenv("HOME")) / "x.bmp").string();
    plat::dialog::ScriptedProvider::Answer answer;
    answer.accepted = true;
    answer.path = path;
    boxes->expect(plat::dialog::ScriptedProvider::Kind::SaveFile, "Save Snapshot", answer);
    boxes->expectMessageBox("", plat::win::IDOK);
    window->gButtongroupSnapshot->setItemSelect(winMainInterface::SNAPSHOT_SAVE, false);
    window->snapshotByMode();
    const auto requests = boxes->requests();
    ASSERT_EQ(requests.size(), 2u);
    const plat::dialog::FileRequest& dialog = requests[0].file;
    EXPECT_EQ(dialog.initialName, "snapshot");
    EXPECT_EQ(dialog.defaultExtension, "png");
    ASSERT_EQ(dialog.filters.size(), 3u);
    EXPECT_EQ(dialog.filters[0].second, "*.png");
    EXPECT_EQ(dialog.filters[1].second, "*.jpg");
    EXPECT_EQ(dialog.filters[2].second, "*.bmp");
    EXPECT_EQ(requests[1].text, app->getText(61) + path);
    EXPECT_EQ(requests[1].caption, app->title);

    // A BMP (the extension decides) holding the window as drawn.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    TEXTURE::img saved;
    ASSERT_TRUE(saved.loadFromFileInMemory(bytes.data(), bytes.size(), TEXTURE::img::BMP));
    EXPECT_EQ(saved.getWidth(), width());
    EXPECT_EQ(saved.getHeight(), height());
    const pt::Capture shot = screen();
    for (const auto& [x, y] : {std::pair{width() / 2, height() / 2}, std::pair{10, 10}, std::pair{width() - 10, 60}}) {
        const std::uint8_t* p = saved.getPixelMemStart(x, y);
        const rgb pixel{p[2], p[1], p[0]};
        EXPECT_TRUE(near(pixel, shot.rgb(x, y), 3)) << x << "," << y;
    }
}

// A save that fails says so instead of confirming, and why: the box said
// only "could not be saved in" the path, whatever the reason. Each reason
// through the save dialog's answer; the path shown as the box's text is
// (Windows-1252), and a picture that was there stays as it was.
TEST_F(Snapshot, aFailedSaveSaysWhyInsteadOfConfirming)
{
    start();
    const fs::path home = std::getenv("HOME");
    fs::create_directories(home / "locked");
    ::chmod((home / "locked").c_str(), 0555);
    fs::create_directories(home / "folder.png");
    std::ofstream(home / "kept.bmp") << "the old picture";
    const struct {
        const char* what;
        fs::path path;
        int error;
        std::size_t sizeLimit; // 0: none
    } rows[] = {
        {"a removed folder", home / "carpeta-\xC3\xA9-borrada" / "x.png", ENOENT, 0},
        {"a folder in the picture's place", home / "folder.png", EISDIR, 0},
        {"a folder the user may not write", home / "locked" / "x.png", EACCES, 0},
        {"a full disk (the file-size limit)", home / "kept.bmp", EFBIG, 4096},
        // No system error to give: the box adds no reason.
        {"a kind of picture no codec writes", home / "picture.xyz", 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.error == EACCES && ::geteuid() == 0) {
            std::printf("root writes any folder: \"%s\" is not checked\n", r.what);
            continue;
        }
        plat::dialog::ScriptedProvider::Answer answer;
        answer.accepted = true;
        answer.path = r.path.string();
        boxes->expect(plat::dialog::ScriptedProvider::Kind::SaveFile, "", answer);
        boxes->expectMessageBox("", plat::win::IDOK);
        const std::size_t before = boxes->requests().size();
        {
            std::optional<plat::testing::fileSizeLimit> fullDisk;
            if (r.sizeLimit != 0)
                fullDisk.emplace(r.sizeLimit);
            window->saveSnapshot();
        }
        const auto requests = boxes->requests();
        ASSERT_EQ(requests.size(), before + 2);
        EXPECT_EQ(requests.back().text,
            app->getText(winMainInterface::TEXT_SNAPSHOT_NOT_SAVED) + plat::win::cp1252FromUtf8(r.path.string())
                + (r.error != 0 ? std::string("\n") + std::strerror(r.error) : std::string()));
        EXPECT_EQ(requests.back().flags & plat::win::MB_ICONMASK, plat::win::MB_ICONERROR);
    }
    std::ifstream in(home / "kept.bmp", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "the old picture");
    EXPECT_TRUE(fs::is_directory(home / "folder.png"));
    EXPECT_FALSE(fs::exists(home / "picture.xyz"));
    ::chmod((home / "locked").c_str(), 0755);
}

TEST_F(Snapshot, mailsHandDistinctPrivateFilesToTheMailClientARefusedOneIsToldAndPrintGoesToLp)
{
    if (!fs::exists("/usr/bin/xdg-email"))
        GTEST_SKIP() << "no xdg-email";
    const fs::path mailLog = mailClient();
    const fs::path printLog = fakeProgram("lp");
    start();
    EXPECT_TRUE(window->mailSnapshot(winMainInterface::FORMAT_PNG, "snapshot.png", ""));
    EXPECT_TRUE(window->mailSnapshot(winMainInterface::FORMAT_JPG, "snapshot.jpg", ""));
    // The client got a new message with the file attached, no subject, no
    // body. (The mail call does not wait for the client: it may still run.)
    ASSERT_TRUE(pumpUntil([&] { return lines(mailLog).size() >= 2; }));
    std::vector<std::string> attached;
    for (const std::string& line : lines(mailLog)) {
        const std::string prefix = "mailto:?attach=";
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        attached.push_back(line.substr(prefix.size()));
    }
    ASSERT_EQ(attached.size(), 2u);
    EXPECT_NE(attached[0], attached[1]);
    for (const std::string& file : attached) {
        EXPECT_EQ(fs::path(file).filename().string().rfind("snap", 0), 0u) << file;
        EXPECT_TRUE(fs::exists(file));
        // The folder is the user's own: nobody else may read it.
        const auto perms = fs::status(fs::path(file).parent_path()).permissions();
        EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    }
    // The two clients run side by side, so either may log first.
    std::vector<std::string> extensions{
        fs::path(attached[0]).extension().string(), fs::path(attached[1]).extension().string()};
    std::sort(extensions.begin(), extensions.end());
    EXPECT_EQ(extensions, (std::vector<std::string>{".jpg", ".png"}));
    EXPECT_TRUE(boxes->requests().empty());

    // The group's selection picks the picture's kind: each mail mode its own.
    const struct {
        int mode;
        const char* extension;
    } modes[] = {{winMainInterface::SNAPSHOT_MAIL_BMP, ".bmp"}, {winMainInterface::SNAPSHOT_MAIL_JPG, ".jpg"},
        {winMainInterface::SNAPSHOT_MAIL_PNG, ".png"}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.extension);
        const size_t before = lines(mailLog).size();
        window->gButtongroupSnapshot->setItemSelect(m.mode, false);
        window->snapshotByMode();
        ASSERT_TRUE(pumpUntil([&] { return lines(mailLog).size() > before; }));
        EXPECT_EQ(fs::path(lines(mailLog).back()).extension().string(), m.extension);
    }

    EXPECT_TRUE(window->printSnapshot());
    const auto print = lines(printLog);
    ASSERT_GE(print.size(), 2u);
    EXPECT_EQ(print[0], "--");
    EXPECT_EQ(fs::path(print[1]).extension(), ".bmp");

    // A mail helper or lp that fails at once (lp: "No default destination"):
    // the user is told, with where the picture is.
    struct refusal {
        const char* program;
        int exitCode;
        int text;
        std::function<bool()> handOver;
    };
    const refusal refusals[] = {
        {"xdg-email", 3, winMainInterface::TEXT_SNAPSHOT_NOT_MAILED,
            [&] { return window->mailSnapshot(winMainInterface::FORMAT_PNG, "snapshot.png", ""); }},
        {"lp", 1, winMainInterface::TEXT_SNAPSHOT_NOT_PRINTED, [&] { return window->printSnapshot(); }},
    };
    for (const refusal& r : refusals) {
        SCOPED_TRACE(r.program);
        const fs::path log = fakeProgram(r.program, r.exitCode);
        fs::remove(log);
        boxes->clear();
        boxes->expectMessageBox("", plat::win::IDOK);
        EXPECT_FALSE(r.handOver());
        const auto logged = lines(log);
        EXPECT_EQ(std::count(logged.begin(), logged.end(), "---"), 1); // started once
        const auto requests = boxes->requests();
        ASSERT_EQ(requests.size(), 1u);
        const std::string text = app->getText(r.text);
        ASSERT_FALSE(text.empty());
        ASSERT_EQ(requests[0].text.rfind(text, 0), 0u) << requests[0].text;
        EXPECT_TRUE(fs::exists(requests[0].text.substr(text.size())));
        EXPECT_EQ(requests[0].flags & plat::win::MB_ICONMASK, plat::win::MB_ICONERROR);
    }
}

TEST_F(Snapshot, aMailOrPrintProgramThatStaysOpenHoldsNothingUpAndClicksMadeMeanwhileAreNotReplayed)
{
    // xdg-email running the mail program stays while the message is open;
    // lp stays while a printer server does not answer.
    struct handOver {
        const char* program;
        int mode;
        std::function<bool()> call;
    };
    const handOver handOvers[] = {
        {"xdg-email", winMainInterface::SNAPSHOT_MAIL_PNG,
            [&] { return window->mailSnapshot(winMainInterface::FORMAT_PNG, "snapshot.png", ""); }},
        {"lp", winMainInterface::SNAPSHOT_PRINT, [&] { return window->printSnapshot(); }},
    };
    start();
    std::vector<fs::path> openFiles;
    for (const handOver& h : handOvers) {
        SCOPED_TRACE(h.program);
        const fs::path closed = fs::path(std::getenv("HOME")) / (std::string(h.program) + "-closed");
        openFiles.push_back(closed);
        const fs::path log = fakeProgram(h.program, 0, closed);
        const auto jobs = [&] {
            const auto all = lines(log);
            return std::count(all.begin(), all.end(), "---");
        };
        window->gButtongroupSnapshot->setItemSelect(h.mode, false);
        pumpFor(100);
        // A click on the group's face, which mails or prints again, made
        // while the window is busy handing the picture over (nothing reads
        // the input until the call is done).
        click(window->gButtongroupSnapshot);
        EXPECT_TRUE(h.call());
        // Back while the program still runs, and no box says it failed.
        const auto logged = lines(log);
        ASSERT_FALSE(logged.empty());
        EXPECT_EQ(logged.back(), "---");
        EXPECT_TRUE(boxes->requests().empty());
        EXPECT_EQ(jobs(), 1);
        // Once the input waiting for the window is handled, still one job.
        EXPECT_TRUE(pumpUntil([&] { return window->getInputContext()->eventQueue.empty(); }));
        pumpFor(100);
        EXPECT_EQ(jobs(), 1);
    }
    for (const fs::path& closed : openFiles)
        std::ofstream(closed).close();
}

// The picture handed to the mail program stays when the program ends, as
// the message may still be being written: checked in a child process that
// makes the attachment file as the mail call does, then ends.
TEST(SnapshotFiles, theAttachmentOutlivesTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path record = fs::path(std::getenv("HOME")) / "attachment";
    EXPECT_EXIT(
        {
            std::string file;
            const std::string folder = winMainInterface::snapshotFolder();
            if (folder.empty()
                || !SYSTEM::winBaseHelpers::getUniqueFilename(file, folder, "snap", ".png", true, false, true))
                std::_Exit(2);
            std::ofstream(record) << file;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::ifstream in(record);
    std::string file;
    std::getline(in, file);
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(fs::exists(file)) << file;
    const auto perms = fs::status(fs::path(file).parent_path()).permissions();
    EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

TEST_F(Snapshot, theItemsAreCaptionedFromTheLanguageAndTheChosenOneIsTheFace)
{
    start();
    window->onSnapshotModeSelect(nullptr);
    EXPECT_EQ(window->gItemSnap->getCaption(), app->getText(88));
    EXPECT_EQ(window->gItemSnapMailPng->getCaption(), app->getText(89) + " (Png)");
    EXPECT_EQ(window->gItemSnapMailBmp->getCaption(), app->getText(89) + " (Bmp)");
    EXPECT_EQ(window->gItemPrintSnap->getCaption(), app->getText(90));
    SYSTEM::INPUT::inputEvent click(SYSTEM::INPUT::MOUSE_LEFT_CLICK, window->gItemSnapMailJpg, nullptr);
    window->onSnapshotModeSelect(&click);
    EXPECT_EQ(window->gButtongroupSnapshot->getItemSelect(), winMainInterface::SNAPSHOT_MAIL_JPG);
    // The group is as wide as its chosen entry and its arrow.
    for (GUI::item* mode : {window->gItemPrintSnap, window->gItemSnapMailJpg, window->gItemSnap}) {
        SYSTEM::INPUT::inputEvent chosen(SYSTEM::INPUT::MOUSE_LEFT_CLICK, mode, nullptr);
        window->onSnapshotModeSelect(&chosen);
        EXPECT_EQ(window->gButtongroupSnapshot->getWidth(), mode->getWidth() + 32) << mode->getCaption();
    }
    EXPECT_NE(window->gItemPrintSnap->getWidth(), window->gItemSnapMailJpg->getWidth());
}

TEST_F(Snapshot, theSettingsItemMovesAsideForALongerMode)
{
    start();
    GUI::buttongroup* group = window->gButtongroupSnapshot;
    // Each mode chosen as a click on its entry chooses it (taking no
    // snapshot): the group's arrow ends before the Settings separator, which
    // ends before Settings, on the screen as in the layout.
    for (GUI::item* mode :
        {window->gItemSnapMailBmp, window->gItemSnap, window->gItemSnapMailPng, window->gItemPrintSnap}) {
        SCOPED_TRACE(mode->getCaption());
        SYSTEM::INPUT::inputEvent click(SYSTEM::INPUT::MOUSE_LEFT_CLICK, mode, nullptr);
        window->onSnapshotModeSelect(&click);
        pumpFor(300);
        EXPECT_EQ(group->getItemSelect(), group->getWidgetIndex(mode));
        GUI::widget* arrow = group->getArrowItem();
        const float arrowEnd = arrow->getAbsolutePos().x + arrow->getWidth();
        const float separator = window->gSeparatorSettings->getAbsolutePos().x;
        EXPECT_LE(arrowEnd, separator);
        EXPECT_LE(separator + window->gSeparatorSettings->getWidth(), window->gItemSettings->getAbsolutePos().x);
        // The Settings caption's letters lie right of the arrow: no dark
        // pixel of the menu between the arrow's end and the separator.
        const pt::Capture shot = screen();
        pt::writeArtifact(shot, "app_frame", "snapshotMode" + std::to_string(group->getItemSelect()));
        const int y0 = static_cast<int>(arrow->getAbsolutePos().y);
        int dark = 0;
        for (int y = y0; y < y0 + static_cast<int>(arrow->getHeight()); ++y)
            for (int x = static_cast<int>(arrowEnd) + 1; x < static_cast<int>(separator); ++x) {
                const rgb p = shot.rgb(x, y);
                dark += p[0] + p[1] + p[2] < 300;
            }
        EXPECT_EQ(dark, 0);
    }
}

// The save dialog and the box after it, as the program shows them (the
// dialog is zenity's; the box is SDL's own where SDL can show one on this X
// server, else zenity's), answered with keys from another thread while the
// window waits for them: while the box waits, where the dialog stood the
// main window shows its own picture again, not the dialog's last one (X
// keeps no picture of what lies under a window, and the window cannot draw
// while it waits).
TEST_F(Snapshot, whileTheBoxAfterTheSaveDialogWaitsTheWindowShowsItselfWhereTheDialogWas)
{
    if (!pt::onPath("zenity") || !pt::onPath("xdotool"))
        GTEST_SKIP() << "no zenity or xdotool";
    start();
    std::string why;
    const std::optional<bool> sdlBox = pt::sdlShowsItsBox(why);
    ASSERT_TRUE(sdlBox.has_value()) << why;
    // Drawn again where the probe's box stood.
    pumpFor(500);
    const pt::Capture before = screen();
    const std::string path = (fs::path(std::getenv("HOME")) / "shown.png").string();
    const std::string caption = app->title;
    // The system's dialogs for this test, watched; the scripted provider
    // again after it, for the close question in tear-down.
    const pt::SystemDialogs dialogs;
    const pid_t mainThread = ::gettid();

    // Whatever is on the screen now is neither the dialog nor the box.
    std::vector<unsigned long> known;
    for (const pt::ShownWindow& w : pt::shownWindows())
        known.push_back(w.id);
    const auto appeared = [&](const std::function<bool(const pt::ShownWindow&)>& wanted) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < end) {
            for (const pt::ShownWindow& w : pt::shownWindows())
                if (std::find(known.begin(), known.end(), w.id) == known.end() && wanted(w))
                    return w;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return pt::ShownWindow{};
    };
    const auto geometry = [](unsigned long id) {
        std::array<int, 4> g{0, 0, 0, 0};
        const std::string out = pt::programOutput({"xdotool", "getwindowgeometry", "--shell", std::to_string(id)});
        const char* keys[4] = {"X=", "Y=", "WIDTH=", "HEIGHT="};
        for (int i = 0; i < 4; ++i)
            if (const std::size_t at = out.find(std::string("\n") + keys[i]); at != std::string::npos)
                g[static_cast<std::size_t>(i)] = std::atoi(out.c_str() + at + 1 + std::strlen(keys[i]));
        return g;
    };
    std::array<int, 4> dialogAt{}, boxAt{};
    pt::Capture waiting;
    std::atomic<bool> done{false};
    std::string failure, boxClass;
    std::thread user([&] {
        const pt::ShownWindow dialog
            = appeared([](const pt::ShownWindow& w) { return w.className == "Zenity" && w.title == "Save Snapshot"; });
        if (!dialog.id) {
            failure = "no save dialog";
            done = true;
            return;
        }
        known.push_back(dialog.id);
        // The dialog's zenity: the one program the main thread runs now.
        pid_t children[8];
        const pid_t dialogProgram = pt::childrenOfThread(mainThread, children, 8) == 1 ? children[0] : 0;
        // The dialog drawn, then the path typed into its name field.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        dialogAt = geometry(dialog.id);
        const std::string id = std::to_string(dialog.id);
        pt::runProgram({"xdotool", "windowfocus", "--sync", id});
        pt::runProgram({"xdotool", "key", "--delay", "50", "ctrl+a"});
        pt::runProgram({"xdotool", "type", "--delay", "20", path});
        pt::runProgram({"xdotool", "key", "--delay", "50", "Return"});
        // Still, until the program has started what shows the box: SDL
        // forks a copy of this test for its box (see childrenOfThread).
        const auto quiet = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (bool started = false; !started && std::chrono::steady_clock::now() < quiet;) {
            const int n = pt::childrenOfThread(mainThread, children, 8);
            started = n < 0;
            for (int i = 0; i < n; ++i)
                started = started || children[i] != dialogProgram;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const pt::ShownWindow box = appeared([&](const pt::ShownWindow& w) { return w.title == caption; });
        if (!box.id) {
            failure = "no box after the dialog";
            done = true;
            return;
        }
        boxClass = box.className;
        // The box settled on the screen.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        boxAt = geometry(box.id);
        pt::captureScreen(0, 0, before.width, before.height, waiting);
        const std::string boxId = std::to_string(box.id);
        for (int i = 0; i < 20 && pt::runProgram({"xdotool", "getwindowname", boxId}) == 0; ++i) {
            pt::runProgram({"xdotool", "windowfocus", "--sync", boxId});
            pt::runProgram({"xdotool", "key", "Return"});
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        done = true;
    });
    click(window->gButtongroupSnapshot);
    const bool answered = pumpUntil([&] { return done.load(); }, 120000);
    user.join();
    ASSERT_TRUE(answered);
    ASSERT_EQ(failure, "");
    // The box SDL's own exactly where SDL can show one.
    EXPECT_EQ(boxClass == "Zenity", !*sdlBox)
        << "the box is " << (boxClass.empty() ? std::string("SDL's") : boxClass + "'s") << ", where SDL "
        << (*sdlBox ? "shows" : "cannot show") << " its own";
    ASSERT_TRUE(fs::exists(path)) << "the snapshot was not saved";
    pt::writeArtifact(waiting, "app_frame", "snapshotBoxWaiting");

    // Where the dialog stood and the box does not, the window as before.
    const auto [dx, dy, dw, dh] = dialogAt;
    const auto [bx, by, bw, bh] = boxAt;
    ASSERT_GT(dw, 100);
    int compared = 0, differing = 0;
    for (int y = std::max(0, dy); y < std::min(before.height, dy + dh); y += 2)
        for (int x = std::max(0, dx); x < std::min(before.width, dx + dw); x += 2) {
            if (x >= bx && x < bx + bw && y >= by && y < by + bh)
                continue;
            ++compared;
            differing += !near(waiting.rgb(x, before.height - 1 - y), before.rgb(x, before.height - 1 - y), 8);
        }
    ASSERT_GT(compared, 1000);
    EXPECT_LT(differing, compared / 50) << differing << " of " << compared
                                        << " pixels where the dialog stood differ from the window";
}

// The entry under the pointer in the open list of modes reads as clearly
// as the others: dark on its light highlight.
TEST_F(Snapshot, theHoveredModeInTheOpenListReadsAsClearlyAsTheOthers)
{
    start();
    GUI::buttongroup* group = window->gButtongroupSnapshot;
    ASSERT_EQ(click(group->getArrowItem()), 0);
    ASSERT_TRUE(pumpUntil([&] { return window->gItemSnapMailPng->isVisible(); }));
    const std::vector<GUI::item*> modes
        = {window->gItemSnap, window->gItemSnapMailPng, window->gItemSnapMailJpg, window->gItemPrintSnap};
    for (GUI::item* hovered : {window->gItemSnapMailPng, window->gItemPrintSnap}) {
        SCOPED_TRACE(hovered->getCaption());
        const auto p = hovered->getAbsolutePos();
        const int x = static_cast<int>(p.x + hovered->getWidth() / 2);
        const int y = height() - 1 - static_cast<int>(p.y + hovered->getHeight() / 2);
        pt::xdotoolOn(xid, {"mousemove", "--window", "--sync", std::to_string(x - 2), std::to_string(y)});
        pt::xdotoolOn(xid, {"mousemove", "--window", "--sync", std::to_string(x), std::to_string(y)});
        // Past the 250 ms fade.
        pumpFor(500);
        const pt::Capture shot = screen();
        pt::writeArtifact(shot, "app_frame", "snapshotModeHovered");
        double lit = 0, others = 100;
        for (GUI::item* mode : modes) {
            GUI::widget* caption = mode->getCaptionLabel();
            ASSERT_NE(caption, nullptr);
            const auto at = caption->getAbsolutePos();
            const double c = pt::captionContrast(shot, static_cast<int>(at.x), static_cast<int>(at.y),
                static_cast<int>(caption->getWidth()), static_cast<int>(caption->getHeight()));
            if (mode == hovered)
                lit = c;
            else
                others = std::min(others, c);
        }
        EXPECT_GE(lit, 4.5) << "the hovered entry's caption hardly stands out";
        EXPECT_GE(lit, 0.75 * others) << "the others read " << others;
    }
}

} // namespace
