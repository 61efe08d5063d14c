// Fuzz target of the ZIP reader: the input is an archive. It is read from
// memory under a few names and exported from disk into a private folder; the
// only acceptable outcomes are true or false, with no overflow, no huge
// allocation and no file outside the folder.
#include "engine/core/ioFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

const std::filesystem::path& workFolder()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "zipfuzz-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        return std::filesystem::path(made ? made : "/nonexistent");
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VYR::IO::ioFile::setMaxEntrySize(1 << 20);
    for (const char* name : {"case.xml", "RES.ARC", "a"}) {
        void* block = nullptr;
        std::uint32_t length = 0;
        if (VYR::IO::ioFile::readFromMemoryZipFile(data, static_cast<std::uint32_t>(size), name, block, length))
            std::free(block);
    }

    const auto& root = workFolder();
    std::error_code ec;
    const auto archive = root / "input.zip";
    const auto out = root / "out";
    std::filesystem::remove_all(out, ec);
    std::filesystem::create_directories(out, ec);
    {
        std::ofstream file(archive, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // An archive opened once finds what a fresh open finds: each name read
    // first from a fresh zipArchive gives what readFromZipFile gives.
    for (const char* name : {"case.xml", "RES.ARC", "a"}) {
        void *single = nullptr, *opened = nullptr;
        std::uint32_t singleLength = 0, openedLength = 0;
        const bool one = VYR::IO::ioFile::readFromZipFile(archive.string(), name, single, singleLength, 1 << 20);
        VYR::IO::zipArchive zip(archive.string());
        const bool other = zip.read(name, opened, openedLength, 1 << 20);
        if (one != other || (one && (singleLength != openedLength || std::memcmp(single, opened, singleLength) != 0)))
            std::abort();
        std::free(single);
        std::free(opened);
    }
    std::vector<std::string> names;
    VYR::IO::ioFile::exportAllFromZipFile(archive.string(), out.string(), names);
    VYR::IO::ioFile::findFromZipFile(archive.string(), {"u.m", "l.m", "c.xml"});
    // Nothing may appear beside the archive and the target folder.
    for (const auto& e : std::filesystem::directory_iterator(root, ec))
        if (e.path() != archive && e.path() != out)
            std::abort();
    return 0;
}
