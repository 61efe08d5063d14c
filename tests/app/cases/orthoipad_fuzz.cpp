// Fuzz target of the ".orthoipad" reader: the input is a whole file. A
// refused file leaves nothing but what was read into the cleared worksheet;
// an accepted one gives two meshes whose corners all name vertices.
#include "app/cases/orthoipadCaseFile.h"
#include "app/cases/workSheet.h"
#include "tests/engine/mesh/fuzzSupport.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    meshfuzz::silenceConsole();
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
