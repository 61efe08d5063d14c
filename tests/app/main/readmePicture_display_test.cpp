// The front page's picture: the main window on the sample case, saved by
// the program's own Save Snapshot command (its dialog answered with the
// file). Made only when PLENVUE_PICTURE names the file to write
// (scripts/picture does), so the test run does not pay for it.
#include "tests/app/main/sampleCaseFixture.h"

#include "engine/core/img.h"
#include "engine/gui/widgets/buttongroup.h"

#include <fstream>
#include <iterator>

using namespace mainWindowTesting;
using namespace VYR;

namespace {

class ReadmePicture : public sampleCaseFixture { };

TEST_F(ReadmePicture, theSampleCaseIsSavedAsTheProgramsOwnSnapshot)
{
    const char* target = std::getenv("PLENVUE_PICTURE");
    if (!target || !*target)
        GTEST_SKIP() << "PLENVUE_PICTURE names no file to write";
    const fs::path path = fs::absolute(target);
    fs::remove(path);

    openSample();
    ASSERT_TRUE(settle()) << "the window never came to rest";

    plat::dialog::ScriptedProvider::Answer answer;
    answer.accepted = true;
    answer.path = path.string();
    boxes->expect(plat::dialog::ScriptedProvider::Kind::SaveFile, "Save Snapshot", answer);
    boxes->expectMessageBox("", plat::win::IDOK);
    window->gButtongroupSnapshot->setItemSelect(winMainInterface::SNAPSHOT_SAVE, false);
    window->snapshotByMode();

    // The file is the window as drawn, with the case on the work page.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TEXTURE::img saved;
    ASSERT_TRUE(saved.loadFromFileInMemory(bytes.data(), bytes.size(), TEXTURE::img::PNG)) << path;
    EXPECT_EQ(saved.getWidth(), width());
    EXPECT_EQ(saved.getHeight(), height());
    EXPECT_EQ(state(), STATE_WORK);
}

} // namespace
