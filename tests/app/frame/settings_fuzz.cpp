// Fuzz target of the settings reader: the input is an
// "application.settings.xml". Whatever it holds, the language read is one of
// the three and the tooth numbering 0 or 1; the file read once loads as
// reading it by path does; a file that cannot be read loads as the defaults
// and is the one set aside at start-up; and a file that loads is written so
// that reading and writing it again gives the same bytes.
#include "app/frame/applicationSettings.h"
#include "tests/engine/mesh/fuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string& scratch()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "plenvue-settings-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return pattern;
    }();
    static const bool removedAtExit = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratch(), ignored);
        });
        return true;
    }();
    (void)removedAtExit;
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    meshfuzz::silenceConsole();
    const std::string input = scratch() + "/application.settings.xml";
    std::filesystem::remove(input + ".unreadable");
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const applicationSettings::storedFile file = applicationSettings::read(input);
    if (file.language < -1 || file.language > 2)
        std::abort();
    if ((file.found == applicationSettings::storedFile::state::READ) != (file.document != nullptr))
        std::abort();

    applicationSettings settings;
    const bool loaded = settings.load(input);
    if (settings.language < 0 || settings.language > 2)
        std::abort();
    if (settings.crownNumeration.cV() > 1)
        std::abort();
    // The file read once gives what reading it by path gives.
    applicationSettings fromRead;
    if (fromRead.load(file) != loaded || fromRead.language != settings.language
        || fromRead.crownNumeration.cV() != settings.crownNumeration.cV())
        std::abort();
    if (!loaded) {
        // Refused: every value at its default, and the file is set aside.
        applicationSettings defaults;
        defaults.resetDefaults();
        if (settings.language != defaults.language || settings.crownNumeration.cV() != 0
            || !(settings.backgroundColor0 == defaults.backgroundColor0))
            std::abort();
        if (applicationSettings::readAtStart(input).found != applicationSettings::storedFile::state::SET_ASIDE)
            std::abort();
        return 0;
    }
    if (applicationSettings::readAtStart(input).found != applicationSettings::storedFile::state::READ)
        std::abort();

    // What is written reads back to the same file.
    const std::string first = scratch() + "/first.xml";
    const std::string second = scratch() + "/second.xml";
    if (!settings.save(first))
        std::abort();
    applicationSettings again;
    if (!again.load(first) || !again.save(second))
        std::abort();
    if (readAll(first) != readAll(second))
        std::abort();
    return 0;
}
