// Fuzz target of the ".orthoipad" reader: the input is a whole file. A
// refused file leaves nothing but what was read into the cleared worksheet;
// an accepted one gives two meshes whose corners all name vertices. Opened
// as a file under a bound, an accepted case's meshes and file never cost
// more than the bound.
#include "app/cases/orthoipadCaseFile.h"
#include "app/cases/workSheet.h"
#include "platform/dialog/scriptedProvider.h"
#include "platform/fs/files.h"
#include "tests/engine/mesh/fuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    meshfuzz::silenceConsole();
    {
        static plat::fs::TempDir scratch;
        static const bool quiet = [] {
            plat::dialog::setProvider(std::make_shared<plat::dialog::ScriptedProvider>());
            return true;
        }();
        (void)quiet;
        static orthoWorkSheet opened;
        const std::string path = scratch.path() + "/case.orthoipad";
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
        // A bound in the size of the input, so both answers come up.
        opened.caseMeshLimit = 96 * std::uint64_t(size);
        opened.clear();
        openOrthoipadCaseFile(path, opened, 0);
        std::uint64_t held = size;
        for (unsigned i = 0; i < 2; ++i)
            held += opened.getModelSet(0).mesh(i).openBytes();
        if (held > opened.caseMeshLimit && opened.getModelSet(0).hasFlag(modelSet::LOADED))
            std::abort();
    }
    static orthoWorkSheet sheet;
    sheet.clear();
    if (!readOrthoipadCase(data, size, sheet, nullptr))
        return 0;
    const modelSet& set = sheet.getModelSet(0);
    if (!set.hasFlag(modelSet::LOADED) || !set.hasFlag(modelSet::VIRTUAL_BASE))
        std::abort();
    for (unsigned i = 0; i < 2; ++i) {
        const auto& m = set.mesh(i);
        for (unsigned f = 0; f < m.fn(); ++f)
            for (unsigned c = 0; c < 3; ++c)
                if (m.fV(f, c) >= m.vn())
                    std::abort();
    }
    return 0;
}
