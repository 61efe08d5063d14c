#include "app/frame/applicationSettings.h"

#include "engine/core/xmlDocument.h"
#include "platform/fs/folders.h"
#include "tests/engine/system/consoleCapture.h"

#include "tests/support/fileSizeLimit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using VYR::CORE::color;

namespace {

std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

fs::path scratch(const char* name) { return fs::temp_directory_path() / name; }

std::string colourLine(int depth, const std::string& name, int r, int g, int b, int a)
{
    return std::string(depth * 4, ' ') + "<" + name + " Alpha=\"" + std::to_string(a) + "\" Blue=\"" + std::to_string(b)
        + "\" Green=\"" + std::to_string(g) + "\" Red=\"" + std::to_string(r) + "\" />\r\n";
}

// A material element as the default settings hold it: emission untouched
// (10, 10, 10, 10), ambient 0, diffuse and specular as given on both faces.
std::string materialLines(const std::string& name, int backShininess, color diffuse, color specular)
{
    std::string s
        = "    <" + name + " BackShininess=\"" + std::to_string(backShininess) + "\" FrontShininess=\"20\">\r\n";
    for (const char* face : {"Front", "Back"}) {
        s += colourLine(2, std::string(face) + "Emissive", 10, 10, 10, 10);
        s += colourLine(2, std::string(face) + "Ambient", 0, 0, 0, 0);
        s += colourLine(2, std::string(face) + "Diffuse", diffuse.r, diffuse.g, diffuse.b, diffuse.a);
        s += colourLine(2, std::string(face) + "Specular", specular.r, specular.g, specular.b, specular.a);
    }
    return s + "    </" + name + ">\r\n";
}

std::string defaultFile(const std::string& dataFolder)
{
    return "<?xml version=\"1.0\" ?>\r\n"
           "<!--Settings-->\r\n"
           "<settings BrivantFolderData=\""
        + dataFolder + "\" CrownNumeration=\"0\" Language=\"0\">\r\n" + colourLine(1, "COLOR_BK0", 179, 209, 237, 255)
        + colourLine(1, "COLOR_BK1", 255, 255, 255, 255)
        + materialLines("MATERIAL", 20, color(120, 120, 120, 255), color(255, 255, 255, 255))
        + materialLines("MATERIAL_BLEND_ANTAGONIST", 0, color(255, 200, 128, 155), color(255, 200, 128, 155))
        + materialLines("MATERIAL_BLEND_BASE", 0, color(128, 200, 255, 155), color(128, 200, 255, 155))
        + "    <LIGHT>\r\n" + colourLine(2, "LightAmbient", 90, 90, 90, 255)
        + colourLine(2, "LightDiffuse", 170, 170, 170, 255) + colourLine(2, "LightSpecular", 16, 16, 16, 255)
        + "    </LIGHT>\r\n" + colourLine(1, "EdgeColor", 50, 50, 50, 255)
        + colourLine(1, "PointColor", 200, 200, 50, 255)
        + "    <OPP Accuracy=\"0.6\" Depth=\"9\" Refine=\"1\" SamplePerNode=\"1\" />\r\n"
          "</settings>\r\n";
}

TEST(applicationSettings, savesTheDefaultsByteForByte)
{
    applicationSettings settings;
    const fs::path path = scratch("defaults.xml");
    ASSERT_TRUE(settings.save(path.string()));
    EXPECT_EQ(settings.dataFolder, plat::fs::dataFolder());
    EXPECT_EQ(readBytes(path), defaultFile(plat::fs::dataFolder()));

    // Earlier versions wrote the comment ahead of the declaration: such a
    // file still loads whole.
    std::string older = defaultFile(plat::fs::dataFolder());
    const std::string declaration = "<?xml version=\"1.0\" ?>\r\n";
    older.erase(0, declaration.size());
    older.insert(older.find("<settings"), declaration);
    older.replace(older.find("Language=\"0\""), 12, "Language=\"2\"");
    older.replace(older.find("Depth=\"9\""), 9, "Depth=\"7\"");
    ASSERT_EQ(older.substr(0, 4), "<!--");
    writeBytes(path, older);
    EXPECT_EQ(applicationSettings::read(path.string()).language, 2);
    applicationSettings loaded;
    ASSERT_TRUE(loaded.load(path.string()));
    EXPECT_EQ(loaded.language, 2);
    EXPECT_EQ(loaded.oppDepth, 7);
}

TEST(applicationSettings, constructsWithTheSharedDisplaySwitches)
{
    applicationSettings settings;
    EXPECT_EQ(settings.language, 0);
    EXPECT_EQ(settings.caseSubFolder, "OrthoData");
    EXPECT_TRUE(settings.trackballVisible.cV());
    EXPECT_EQ(settings.displayShading.cV(), 1u);
    EXPECT_EQ(settings.displayRenderFlags.cV(), VYR::SYSTEM::flags<int>(1));
    EXPECT_EQ(settings.displayMaterial0.frontDiffuse.cV(), color(85, 66, 60, 255));
    EXPECT_EQ(settings.displayMaterial1.frontSpecular.cV(), color(200, 255, 200, 255));
    EXPECT_EQ(settings.displayMaterial3.backDiffuse.cV(), color(202, 144, 144, 255));
    EXPECT_EQ(settings.displayMaterial2.backShininess.cV(), 20.0f);
}

// Each file's effect on language, crown numbering and data folder, starting
// from an object whose data folder is "kept", and the language it names as
// chosen (-1: none, the language window is due).
struct loadCase {
    const char* name;
    std::string root; // the attributes of <settings>
    int language;
    int stored;
    unsigned long crownNumeration;
    bool takesFolder;
    const char* consolePrefix;
};

TEST(applicationSettings, loadReadsTheRootAttributesSafely)
{
    const fs::path existing = scratch("cases");
    fs::create_directories(existing);
    const fs::path plainFile = scratch("notAFolder");
    writeBytes(plainFile, "x");
    const std::string kept = (scratch("kept")).string();

    const loadCase cases[] = {
        {"language 0", "Language=\"0\"", 0, 0, 0, false, "no brivantFolderData default: "},
        {"language 2 alone", "Language=\"2\"", 2, 2, 0, false, "no brivantFolderData default: "},
        {"language 3", "Language=\"3\"", 0, -1, 0, false, "no brivantFolderData default: "},
        {"language -1", "Language=\"-1\"", 0, -1, 0, false, "no brivantFolderData default: "},
        {"language not a number", "Language=\"x\"", 0, -1, 0, false, "no brivantFolderData default: "},
        {"empty folder", "Language=\"1\" BrivantFolderData=\"\"", 1, 1, 0, false, "no brivantFolderData default: "},
        {"missing folder", "BrivantFolderData=\"" + scratch("nowhere").string() + "\"", 0, -1, 0, false,
            "brivantFolderData no exists default: "},
        {"a file is no folder", "BrivantFolderData=\"" + plainFile.string() + "\"", 0, -1, 0, false,
            "brivantFolderData no exists default: "},
        {"existing folder", "BrivantFolderData=\"" + existing.string() + "\"", 0, -1, 0, true,
            "brivantFolderData exists: "},
        {"universal numbering", "CrownNumeration=\"1\"", 0, -1, 1, false, "no brivantFolderData default: "},
        {"numbering past the table", "CrownNumeration=\"5\"", 0, -1, 0, false, "no brivantFolderData default: "},
        {"negative numbering", "CrownNumeration=\"-1\"", 0, -1, 0, false, "no brivantFolderData default: "},
    };
    const fs::path path = scratch("case.xml");
    for (const loadCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path, "<settings " + c.root + " />");
        applicationSettings settings;
        settings.dataFolder = kept;
        settings.crownNumeration = 1;
        VYR::TEST::consoleCapture console;
        EXPECT_TRUE(settings.load(path.string()));
        EXPECT_EQ(settings.language, c.language);
        EXPECT_EQ(applicationSettings::read(path.string()).language, c.stored);
        EXPECT_EQ(settings.crownNumeration.cV(), c.crownNumeration);
        const std::string folder = c.takesFolder ? existing.string() : kept;
        EXPECT_EQ(settings.dataFolder, folder);
        EXPECT_EQ(console.text, c.consolePrefix + folder + "\n");
        // Everything the file leaves out is at its default.
        EXPECT_EQ(settings.backgroundColor0, color(179, 209, 237, 255));
        EXPECT_EQ(settings.modelMaterial.frontDiffuse.cV(), color(120, 120, 120, 255));
        EXPECT_EQ(settings.materialBlendBase.backDiffuse.cV(), color(128, 200, 255, 155));
        EXPECT_EQ(settings.oppDepth, 9);
    }
}

TEST(applicationSettings, aWindowsDataFolderStandsForTheUsersOwn)
{
    fs::create_directories(plat::fs::dataFolder());
    const fs::path path = scratch("windows.xml");
    writeBytes(path, "<settings BrivantFolderData=\"c://BrivantData\" />");
    applicationSettings settings;
    settings.dataFolder = "elsewhere";
    ASSERT_TRUE(settings.load(path.string()));
    EXPECT_EQ(settings.dataFolder, plat::fs::dataFolder());
}

TEST(applicationSettings, saveThenLoadGivesBackEveryValue)
{
    applicationSettings written;
    written.language = 1;
    written.crownNumeration = 1;
    written.backgroundColor0 = color(1, 2, 3, 4);
    written.backgroundColor1 = color(5, 6, 7, 8);
    written.setMaterialColor(written.modelMaterial, color(200, 10, 20, 255));
    written.materialBlendAntagonist.frontShininess = 64.5f;
    written.materialBlendBase.backSpecular = color(9, 9, 9, 9);
    written.lightAmbient = color(11, 12, 13, 14);
    written.lightDiffuse = color(21, 22, 23, 24);
    written.lightSpecular = color(31, 32, 33, 34);
    written.modelEdgeColor = color(41, 42, 43, 44);
    written.modelPointColor = color(51, 52, 53, 54);
    written.oppDepth = 7;
    written.oppAccuracy = 0.25f;
    written.oppRefine = false;
    written.oppSamplesPerNode = 3;
    const fs::path first = scratch("first.xml");
    ASSERT_TRUE(written.save(first.string()));

    applicationSettings read;
    ASSERT_TRUE(read.load(first.string()));
    EXPECT_EQ(read.language, 1);
    EXPECT_EQ(read.crownNumeration.cV(), 1u);
    EXPECT_EQ(read.backgroundColor0, color(1, 2, 3, 4));
    EXPECT_EQ(read.backgroundColor1, color(5, 6, 7, 8));
    EXPECT_EQ(read.modelMaterial.backDiffuse.cV(), color(200, 10, 20, 255));
    EXPECT_EQ(read.materialBlendAntagonist.frontShininess.cV(), 64.5f);
    EXPECT_EQ(read.lightSpecular, color(31, 32, 33, 34));
    EXPECT_EQ(read.modelPointColor, color(51, 52, 53, 54));
    EXPECT_EQ(read.oppAccuracy, 0.25f);
    EXPECT_FALSE(read.oppRefine);
    EXPECT_EQ(read.oppSamplesPerNode, 3);
    const fs::path second = scratch("second.xml");
    ASSERT_TRUE(read.save(second.string()));
    EXPECT_EQ(readBytes(second), readBytes(first));
}

TEST(applicationSettings, loadIsLooserThanSave)
{
    const fs::path path = scratch("loose.xml");
    writeBytes(path,
        "<settings>"
        "<OPP Refine=\"7\" Depth=\"x\" />"
        "<Unknown />"
        "<EdgeColor Red=\"9\" />"
        "<LIGHT><LightAmbient Red=\"1\" Green=\"1\" Blue=\"1\" Alpha=\"1\" /></LIGHT>"
        "<LIGHT><LightDiffuse Red=\"2\" Green=\"2\" Blue=\"2\" Alpha=\"2\" /></LIGHT>"
        "<COLOR_BK0 Red=\"1\" Green=\"1\" Blue=\"1\" Alpha=\"1\" />"
        "<COLOR_BK0 Red=\"3\" Green=\"3\" Blue=\"3\" Alpha=\"3\" />"
        "</settings>");
    applicationSettings settings;
    ASSERT_TRUE(settings.load(path.string()));
    EXPECT_TRUE(settings.oppRefine);
    EXPECT_EQ(settings.oppDepth, 9);
    EXPECT_EQ(settings.modelEdgeColor, color(9, 0, 0, 0));
    // Only the last LIGHT counts.
    EXPECT_EQ(settings.lightAmbient, color(90, 90, 90, 255));
    EXPECT_EQ(settings.lightDiffuse, color(2, 2, 2, 2));
    EXPECT_EQ(settings.backgroundColor0, color(3, 3, 3, 3));
}

TEST(applicationSettings, anUnreadableFileLeavesTheDefaults)
{
    const fs::path path = scratch("bad.xml");
    for (const char* text : {"<settings Language=\"2\"", "<other Language=\"2\" />"}) {
        writeBytes(path, text);
        applicationSettings settings;
        settings.language = 2;
        settings.backgroundColor0 = color(1, 1, 1, 1);
        EXPECT_FALSE(settings.load(path.string())) << text;
        EXPECT_EQ(applicationSettings::read(path.string()).language, -1) << text;
        EXPECT_EQ(settings.language, 0);
        EXPECT_EQ(settings.backgroundColor0, color(179, 209, 237, 255));
    }
    applicationSettings settings;
    EXPECT_FALSE(settings.load(scratch("missing.xml").string()));
    EXPECT_EQ(applicationSettings::read(scratch("missing.xml").string()).language, -1);
    EXPECT_FALSE(settings.save((scratch("no folder") / "x.xml").string()));
}

// A settings file that could not be read was written over with the
// defaults at the next start, and the user's data folder, tooth numbering
// and colours went with it. It is moved aside under a name that says so,
// never onto an earlier copy; a file that reads, even one naming no known
// language (whose values the language window keeps), stays where it is.
TEST(applicationSettings, anUnreadableFileIsSetAsideUnderAFreeName)
{
    const fs::path folder = scratch("settings");
    fs::create_directories(folder);
    const fs::path path = folder / applicationSettings::FILE_NAME;
    const std::string kept = path.string() + ".unreadable";
    applicationSettings written;
    written.language = 1;
    written.crownNumeration = 1;
    ASSERT_TRUE(written.save(path.string()));
    const std::string whole = readBytes(path);
    ASSERT_GT(whole.size(), 400u);
    std::string deep = "<settings Language=\"1\">";
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    for (int i = 0; i < 300; ++i)
        deep += "</a>";
    deep += "</settings>";
    // One element with n attributes: TinyXML would compare each new name
    // with every earlier one, so a wide root cost seconds at every start.
    const auto wide = [](int n) {
        std::string text = "<settings Language=\"1\"";
        for (int i = 1; i < n; ++i)
            text.append(" a").append(std::to_string(i)).append("=\"\"");
        return text + " />";
    };

    const struct {
        const char* what;
        std::string text;
        bool setAside;
    } rows[] = {
        {"cut after 146 bytes", whole.substr(0, 146), true},
        {"cut before its last end tag", whole.substr(0, whole.size() - 14), true},
        {"empty", "", true},
        {"not XML", std::string("\x89PNG\r\n\x1a\n\0\0", 10), true},
        {"no settings element", "<other Language=\"2\" />", true},
        {"nesting deeper than the reader takes", deep, true},
        {"a root of 40000 attributes", wide(40000), true},
        {"a root of 257 attributes", wide(257), true},
        {"a root of 256 attributes", wide(256), false},
        {"the whole file", whole, false},
        {"no language", "<settings CrownNumeration=\"1\" />", false},
        {"language 7", "<settings Language=\"7\" CrownNumeration=\"1\" />", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        writeBytes(path, r.text);
        const applicationSettings::storedFile result = applicationSettings::readAtStart(path.string());
        if (r.setAside) {
            EXPECT_EQ(result.found, applicationSettings::storedFile::state::SET_ASIDE);
            EXPECT_EQ(result.keptAs, kept);
            EXPECT_FALSE(fs::exists(path));
            EXPECT_EQ(readBytes(kept), r.text);
        } else {
            EXPECT_EQ(result.found, applicationSettings::storedFile::state::READ);
            EXPECT_EQ(result.keptAs, "");
            EXPECT_EQ(readBytes(path), r.text);
            EXPECT_FALSE(fs::exists(kept));
        }
    }

    // No file: nothing to do. Each later unreadable file takes the next
    // free number; the earlier copies stay as they were.
    fs::remove_all(folder);
    fs::create_directories(folder);
    EXPECT_EQ(applicationSettings::readAtStart(path.string()).found, applicationSettings::storedFile::state::ABSENT);
    EXPECT_TRUE(fs::is_empty(folder));
    for (const char* text : {"<a", "<b", "<c"}) {
        writeBytes(path, text);
        ASSERT_NE(applicationSettings::readAtStart(path.string()).keptAs, "") << text;
    }
    EXPECT_EQ(readBytes(kept), "<a");
    EXPECT_EQ(readBytes(kept + ".1"), "<b");
    EXPECT_EQ(readBytes(kept + ".2"), "<c");
    EXPECT_FALSE(fs::exists(path));
}

// A settings text of exactly size bytes that reads: language 1, then a
// comment as long as it takes.
std::string settingsOfSize(std::size_t size)
{
    const std::string head = "<settings Language=\"1\"><!--";
    const std::string tail = "--></settings>";
    return head + std::string(size - head.size() - tail.size(), ' ') + tail;
}

// Whether a rename inside folder fails for this user (a read-only folder
// does not stop the super-user).
bool renamesFailIn(const fs::path& folder)
{
    const fs::path probe = folder / "probe";
    if (::rename(probe.c_str(), (folder / "probe2").c_str()) == 0) {
        ::rename((folder / "probe2").c_str(), probe.c_str());
        return false;
    }
    return true;
}

// What stood in the settings file's place decided whether the program
// started at all: a FIFO, or a link to one, held it in open() at every
// start; a link to /dev/zero or a file of hundreds of megabytes was read
// until memory ran out; a folder went unreported while every save failed;
// with every spare name taken, an unreadable file was written over. Each is
// set aside now, a link under its own new name and never what it points
// at; what cannot be moved stays untouched, and a settings object loaded
// from it never saves over it. That the call returns is the check that
// nothing waits. A link to a file not made yet was set aside too, where a
// save through it makes that file: it is a first start, and the link stays.
TEST(applicationSettings, whateverStandsInTheFilesPlaceIsSetAsideOrLeftAlone)
{
    using state = applicationSettings::storedFile::state;
    const fs::path folder = scratch("in the place");
    const fs::path path = folder / applicationSettings::FILE_NAME;
    const std::string kept = path.string() + ".unreadable";
    const std::size_t cap = applicationSettings::MAX_FILE_SIZE;
    ASSERT_GE(cap, std::size_t{1} << 20);
    const fs::path pipe = folder / "pipe";
    const fs::path real = folder / "real.xml";
    const auto makeFolder = [&] { return fs::create_directories(path / "inside"); };

    const struct {
        const char* what;
        std::function<bool()> make; // false: this user cannot show the case
        state found;
        fs::path linkTarget; // a link: what it points at, left as it was
    } rows[] = {
        {"a FIFO", [&] { return ::mkfifo(path.c_str(), 0600) == 0; }, state::SET_ASIDE, {}},
        {"a link to a FIFO",
            [&] { return ::mkfifo(pipe.c_str(), 0600) == 0 && ::symlink(pipe.c_str(), path.c_str()) == 0; },
            state::SET_ASIDE, pipe},
        {"a link to /dev/zero", [&] { return ::symlink("/dev/zero", path.c_str()) == 0; }, state::SET_ASIDE,
            "/dev/zero"},
        {"a file one byte over the cap",
            [&] {
                writeBytes(path, settingsOfSize(cap + 1));
                return true;
            },
            state::SET_ASIDE, {}},
        {"a file at the cap",
            [&] {
                writeBytes(path, settingsOfSize(cap));
                return true;
            },
            state::READ, {}},
        {"a link to a file that reads",
            [&] {
                writeBytes(real, "<settings Language=\"2\" />");
                return ::symlink(real.c_str(), path.c_str()) == 0;
            },
            state::READ, real},
        // As every save through a link, the first one makes the file.
        {"a link to a file not made yet", [&] { return ::symlink(real.c_str(), path.c_str()) == 0; }, state::ABSENT,
            real},
        {"a folder", makeFolder, state::SET_ASIDE, {}},
        {"a folder in a folder that takes no renames",
            [&] {
                makeFolder();
                writeBytes(folder / "probe", "");
                fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
                return renamesFailIn(folder);
            },
            state::IN_THE_WAY, {}},
        {"an unreadable file with every spare name taken",
            [&] {
                writeBytes(path, "<settings");
                writeBytes(kept, "earliest");
                for (int n = 1; n < 1000; ++n)
                    writeBytes(kept + "." + std::to_string(n), std::to_string(n));
                return true;
            },
            state::IN_THE_WAY, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        std::error_code ignored;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (!r.make()) {
            std::cout << "not shown for this user: " << r.what << "\n";
            continue;
        }
        const fs::file_type type = fs::symlink_status(path).type();
        const std::string bytes = type == fs::file_type::regular ? readBytes(path) : std::string();
        const fs::file_type targetType = fs::status(r.linkTarget, ignored).type();

        const applicationSettings::storedFile file = applicationSettings::readAtStart(path.string());
        EXPECT_EQ(file.found, r.found);
        EXPECT_EQ(file.path, path.string());
        // Where it is now: renamed as it was, a link as a link.
        const fs::path now = r.found == state::SET_ASIDE ? fs::path(kept) : path;
        EXPECT_EQ(file.keptAs, r.found == state::SET_ASIDE ? kept : "");
        EXPECT_EQ(fs::symlink_status(now).type(), type);
        if (r.found == state::SET_ASIDE) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        }
        if (type == fs::file_type::regular) {
            EXPECT_TRUE(readBytes(now) == bytes);
        }
        if (type == fs::file_type::directory) {
            EXPECT_TRUE(fs::is_directory(now / "inside"));
        }
        if (!r.linkTarget.empty()) {
            EXPECT_EQ(fs::read_symlink(now), r.linkTarget);
            EXPECT_EQ(fs::status(r.linkTarget).type(), targetType);
        }
        if (r.found == state::READ) {
            EXPECT_NE(file.document, nullptr);
            EXPECT_GT(file.language, 0);
        } else {
            EXPECT_EQ(file.document, nullptr);
            EXPECT_EQ(file.language, -1);
        }

        // The run goes on with the defaults; what could not be moved is
        // never written over, and no earlier copy either.
        applicationSettings settings;
        EXPECT_EQ(settings.load(file), r.found == state::READ);
        settings.crownNumeration = 1;
        const bool saved = settings.save(path.string());
        if (r.found == state::IN_THE_WAY) {
            EXPECT_FALSE(saved);
            EXPECT_EQ(fs::symlink_status(path).type(), type);
            if (type == fs::file_type::regular) {
                EXPECT_TRUE(readBytes(path) == bytes);
            }
            if (fs::exists(kept)) {
                EXPECT_EQ(readBytes(kept), "earliest");
                EXPECT_EQ(readBytes(kept + ".999"), "999");
            }
        } else {
            EXPECT_TRUE(saved);
            EXPECT_EQ(applicationSettings::read(path.string()).found, state::READ);
        }
        if (!r.linkTarget.empty() && r.found != state::SET_ASIDE) {
            EXPECT_EQ(fs::read_symlink(path), r.linkTarget) << "the link stays a link";
        }
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    }
    fs::remove_all(folder);
}

// A data folder on a share or disk not mounted yet at start was replaced in
// the file by the folder used instead, at once and for good. It is used by
// no one this run, and the file keeps it through every save until another
// folder takes the place of the one used.
TEST(applicationSettings, aMissingDataFolderStaysInTheFile)
{
    const fs::path path = scratch("missing folder.xml");
    const std::string missing = scratch("share not mounted").string() + "/cases";
    const std::string used = scratch("used").string();
    const std::string other = scratch("other").string();
    fs::create_directories(used);
    fs::create_directories(other);
    writeBytes(path, "<settings Language=\"1\" BrivantFolderData=\"" + missing + "\" />");
    const auto storedFolder = [&] {
        const applicationSettings::storedFile file = applicationSettings::read(path.string());
        auto* root = file.document ? dynamic_cast<const VYR::IO::XML::xmlElement*>(file.document->findNode("settings"))
                                   : nullptr;
        return root ? root->getAttributeValue("BrivantFolderData") : std::string("(no file)");
    };

    applicationSettings settings;
    settings.dataFolder = used;
    ASSERT_TRUE(settings.load(path.string()));
    EXPECT_EQ(settings.dataFolder, used);
    EXPECT_EQ(settings.missingDataFolder, missing);
    ASSERT_TRUE(settings.save(path.string()));
    EXPECT_EQ(storedFolder(), missing);
    settings.crownNumeration = 1;
    ASSERT_TRUE(settings.save(path.string()));
    EXPECT_EQ(storedFolder(), missing);
    EXPECT_EQ(applicationSettings::read(path.string()).language, 1);

    // Loaded again (the next start), still missing: still kept.
    applicationSettings next;
    next.dataFolder = used;
    ASSERT_TRUE(next.load(path.string()));
    EXPECT_EQ(next.missingDataFolder, missing);
    EXPECT_EQ(next.crownNumeration.cV(), 1u);

    // Another folder chosen is the one written.
    next.dataFolder = other;
    ASSERT_TRUE(next.save(path.string()));
    EXPECT_EQ(storedFolder(), other);

    // A folder that is there is no missing one.
    applicationSettings found;
    ASSERT_TRUE(found.load(path.string()));
    EXPECT_EQ(found.dataFolder, other);
    EXPECT_EQ(found.missingDataFolder, "");
}

TEST(applicationSettings, toggleRenderFlagNeverLeavesNothingDrawn)
{
    applicationSettings settings;
    settings.toggleRenderFlag(1);
    EXPECT_EQ(settings.displayRenderFlags.cV(), VYR::SYSTEM::flags<int>(1));
    settings.toggleRenderFlag(2);
    EXPECT_EQ(settings.displayRenderFlags.cV(), VYR::SYSTEM::flags<int>(3));
    settings.toggleRenderFlag(1);
    EXPECT_EQ(settings.displayRenderFlags.cV(), VYR::SYSTEM::flags<int>(2));
    settings.toggleRenderFlag(2);
    EXPECT_EQ(settings.displayRenderFlags.cV(), VYR::SYSTEM::flags<int>(1));
}

TEST(applicationSettings, resetDisplayOnlyShowsTheTrackball)
{
    applicationSettings settings;
    settings.trackballVisible = false;
    settings.displayShading = 0;
    settings.toggleRenderFlag(2);
    settings.resetDisplay();
    EXPECT_TRUE(settings.trackballVisible.cV());
    EXPECT_EQ(settings.displayShading.cV(), 0u);
    EXPECT_EQ(settings.displayRenderFlags.cV(), VYR::SYSTEM::flags<int>(3));

    // A bare interface starts from the same colours as the settings.
    applicationSettingsInterface base;
    EXPECT_EQ(base.backgroundColor0, color(179, 209, 237, 255));
    EXPECT_EQ(base.backgroundColor1, color(255, 255, 255, 255));
    base.displayShading = 1;
    base.displayRenderFlags = VYR::SYSTEM::flags<int>(2);
    base.resetDisplay();
    EXPECT_EQ(base.displayShading.cV(), 0u);
    EXPECT_EQ(base.displayRenderFlags.cV(), VYR::SYSTEM::flags<int>(3));
    // It keeps no file: loading and saving succeed and touch nothing.
    const fs::path none = scratch("bare interface.xml");
    fs::remove(none);
    EXPECT_TRUE(base.load(none.string()));
    EXPECT_TRUE(base.save(none.string()));
    EXPECT_FALSE(fs::exists(none));
    EXPECT_EQ(base.backgroundColor0, color(179, 209, 237, 255));
}

TEST(applicationSettings, theUsersFileIsSeededFromTheCopyBesideTheProgram)
{
    const fs::path program = scratch("program");
    fs::create_directories(program);
    writeBytes(program / "application.settings.xml", "<settings Language=\"2\" />");
    const std::string path = applicationSettings::settingsFilePath(program.string() + "/");
    EXPECT_EQ(path, plat::fs::configFolder() + "/application.settings.xml");
    EXPECT_EQ(readBytes(path), "<settings Language=\"2\" />");

    // An existing file of the user's is never replaced by the seed.
    writeBytes(path, "<settings Language=\"1\" />");
    EXPECT_EQ(applicationSettings::settingsFilePath(program.string() + "/"), path);
    EXPECT_EQ(readBytes(path), "<settings Language=\"1\" />");
}

// The settings file as a link into a folder of the user's own: a save
// replaces the file it points to, in that folder, and the link stays, save
// after save.
TEST(applicationSettings, aSaveWritesThroughALinkAndKeepsIt)
{
    const fs::path folder = scratch("linked settings");
    fs::remove_all(folder);
    fs::create_directories(folder / "own");
    const fs::path real = folder / "own" / "kept.xml";
    const fs::path link = folder / "application.settings.xml";
    writeBytes(real, "<settings Language=\"2\" />");
    fs::create_symlink(real, link);

    applicationSettings settings;
    ASSERT_TRUE(settings.load(link.string()));
    EXPECT_EQ(settings.language, 2);
    for (unsigned long numbering : {1ul, 0ul}) {
        settings.crownNumeration = numbering;
        ASSERT_TRUE(settings.save(link.string()));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), real);
        applicationSettings again;
        ASSERT_TRUE(again.load(real.string()));
        EXPECT_EQ(again.crownNumeration.cV(), numbering);
        EXPECT_EQ(again.language, 2);
    }
    // Nothing but the link beside it, and nothing but the file beside that.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "own"), fs::directory_iterator()), 1);
    fs::remove_all(folder);
}

// A save that cannot be written keeps the old file and tells why: the
// system's error, also for root (a folder replaced by a file stops
// everyone); 0 after a save that wrote.
TEST(applicationSettings, aFailedSaveKeepsTheOldFileAndTellsWhy)
{
    const fs::path folder = scratch("unwritable settings");
    fs::remove_all(folder);
    fs::create_directories(folder);
    writeBytes(folder / "plenvue", "a file where the settings folder should be");
    applicationSettings settings;
    EXPECT_FALSE(settings.save((folder / "plenvue" / "application.settings.xml").string()));
    EXPECT_EQ(settings.saveError, ENOTDIR);
    EXPECT_FALSE(settings.save(""));
    EXPECT_EQ(settings.saveError, ENOENT);

    const fs::path path = folder / "application.settings.xml";
    ASSERT_TRUE(settings.save(path.string()));
    EXPECT_EQ(settings.saveError, 0);
    const std::string before = readBytes(path);
    settings.crownNumeration = 1;
    {
        const plat::testing::fileSizeLimit fullDisk(before.size() / 2);
        ASSERT_TRUE(fullDisk.active());
        EXPECT_FALSE(settings.save(path.string()));
    }
    EXPECT_EQ(settings.saveError, EFBIG);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
    fs::remove_all(folder);
}

} // namespace
