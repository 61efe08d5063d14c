// How the start fits itself to an address-space limit (`ulimit -v`): the
// windows' need from the screen's size, the renderer's helper threads given
// only the room beyond that need and a case's, and the box that says a
// limit is too small, with both figures, in the user's language.
#include "app/frame/memoryAtStart.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "platform/dialog/scriptedProvider.h"
#include "platform/proc/addressSpace.h"
#include "platform/win/messageBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace memoryAtStart;
constexpr std::uint64_t NONE = plat::proc::NO_ADDRESS_SPACE_LIMIT;

TEST(MemoryAtStart, theRendererGetsThreadsOnlyFromTheRoomBeyondTheWindowsAndACase)
{
    // A screen of 1280 x 1024, stacks of 8 MiB and a page of guard: each
    // helper thread costs two of them.
    constexpr std::uint64_t pixels = 1280 * 1024;
    constexpr std::uint64_t stack = 8 * MiB + 4096;
    constexpr std::uint64_t windows = BASE_BYTES + BYTES_PER_SCREEN_PIXEL * pixels;
    constexpr std::uint64_t perThread = 2 * stack;
    struct row {
        const char* what;
        std::uint64_t limit;
        int defaultThreads;
        bool chosen;
        int threads;
        bool fits;
    } rows[] = {
        {"no limit: the default", NONE, 8, false, 8, true},
        {"below the windows: none, and it does not fit", windows - 1, 8, false, 0, false},
        {"exactly the windows: none, and it fits", windows, 8, false, 0, true},
        {"the windows and a case: none", windows + WORK_ROOM, 8, false, 0, true},
        {"room for three and a half", windows + WORK_ROOM + 3 * perThread + perThread / 2, 8, false, 3, true},
        {"room for more than the default", windows + WORK_ROOM + 20 * perThread, 8, false, 8, true},
        {"a single processor has none", windows + WORK_ROOM + 20 * perThread, 0, false, 0, true},
        {"the user's number stays and is charged", windows + 5 * perThread, 6, true, 6, false},
        {"the user's number that fits", windows + 6 * perThread, 6, true, 6, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const plan p = planFor(r.limit, pixels, r.defaultThreads, r.chosen, stack);
        EXPECT_EQ(p.limit, r.limit);
        EXPECT_EQ(p.rendererThreads, r.threads);
        EXPECT_EQ(p.need, windows + std::uint64_t(r.threads) * perThread);
        EXPECT_EQ(p.fits(), r.fits);
    }
    // A larger screen needs more: 12 bytes a pixel.
    EXPECT_EQ(planFor(NONE, 3840 * 2160, 0, false, stack).need, BASE_BYTES + 12 * 3840 * 2160);
}

// The need is rounded up and the limit down, so that a need just above the
// limit never reads as the same figure; without a limit the box has its
// first line only. A table without the texts still says it in English.
TEST(MemoryAtStart, theBoxGivesTheNeedAndTheLimitInMebibytes)
{
    plan p;
    p.need = 431 * MiB + 1;
    p.limit = 431 * MiB + MiB - 1;
    const auto table = [](std::size_t index) -> std::string {
        switch (index) {
        case TEXT_NO_MEMORY_TO_START:
            return "Poca memoria.";
        case TEXT_MEMORY_NEEDED:
            return "Serve:";
        case TEXT_MEMORY_LIMIT:
            return "Limite:";
        default:
            return "?";
        }
    };
    EXPECT_EQ(shortageText(table, p), "Poca memoria.\nServe: 432 MiB\nLimite: 431 MiB");
    EXPECT_EQ(shortageText([](std::size_t) { return std::string(); }, p),
        "There is not enough memory to start the program.\nAddress space needed: 432 MiB\n"
        "Address space the limit allows (ulimit -v): 431 MiB");
    p.limit = NONE;
    EXPECT_EQ(shortageText(table, p), "Poca memoria.");
}

// Every language of the program carries the box's texts, and the start
// reads the table of the settings' language before it has an application
// object; building a window that runs short shows the same box in the
// application's language.
TEST(MemoryAtStart, theBoxSpeaksTheLanguageOfTheSettings)
{
    const std::string folder = std::string(PLENVUE_SOURCE_DIR) + "/resources/";
    for (int language = 0; language < applicationInterface::LANGUAGE_COUNT; ++language) {
        SCOPED_TRACE(language);
        std::vector<std::string> texts;
        ASSERT_TRUE(applicationInterface::readTranslations(folder, language, texts));
        for (std::size_t index : {TEXT_NO_MEMORY_TO_START, TEXT_MEMORY_NEEDED, TEXT_MEMORY_LIMIT})
            EXPECT_FALSE(index >= texts.size() || texts[index].empty()) << index;
    }
    std::vector<std::string> untouched{"kept"};
    EXPECT_FALSE(applicationInterface::readTranslations(folder, -1, untouched));
    EXPECT_FALSE(applicationInterface::readTranslations(folder + "missing/", 0, untouched));
    EXPECT_EQ(untouched, std::vector<std::string>{"kept"});

    std::vector<std::string> italian;
    ASSERT_TRUE(applicationInterface::readTranslations(folder, applicationInterface::ITALIAN, italian));
    applicationInterface app("", "Plenvue", folder);
    applicationSettings settings;
    settings.language = applicationInterface::ITALIAN;
    app.settings = &settings;
    auto* boxes = plat::dialog::scriptedProvider();
    ASSERT_NE(boxes, nullptr);
    boxes->clear();
    boxes->expectMessageBox(italian[TEXT_NO_MEMORY_TO_START], plat::win::IDOK);
    app.windowRanShortOfMemory(nullptr);
    ASSERT_EQ(boxes->requests().size(), 1u);
    const auto box = boxes->requests()[0];
    EXPECT_EQ(box.owner, 0u);
    EXPECT_EQ(box.caption, "Plenvue");
    EXPECT_EQ(box.flags & plat::win::MB_ICONMASK, plat::win::MB_ICONWARNING);
    EXPECT_EQ(boxes->pendingExpectations(), 0u);
    app.settings = nullptr;
}

} // namespace
