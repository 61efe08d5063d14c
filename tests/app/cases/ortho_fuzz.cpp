// Fuzz target of the ".ortho" reader: the input is a whole archive. Whatever
// it holds, the open ends with the worksheet holding a case or cleared, and
// the private extraction folder is gone.
#include "app/cases/orthoCaseFile.h"
#include "app/cases/workSheet.h"
#include "platform/dialog/scriptedProvider.h"
#include "platform/fs/files.h"
#include "tests/engine/mesh/fuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static plat::fs::TempDir scratch;
    static const bool quiet = [] {
        meshfuzz::silenceConsole();
        plat::dialog::setProvider(std::make_shared<plat::dialog::ScriptedProvider>());
        // The reader's private folders are made inside the scratch folder.
        ::setenv("TMPDIR", scratch.path().c_str(), 1);
        return true;
    }();
    (void)quiet;
    static orthoWorkSheet sheet;
    const std::string archive = scratch.path() + "/case.ortho";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    openOrthoCaseFile(sheet, archive, 0);
    if (sheet.modelSets.empty())
        std::abort();
    // Only the archive itself is left in the scratch folder.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
        (void)entry;
        ++files;
    }
    if (files != 1)
        std::abort();
    return 0;
}
