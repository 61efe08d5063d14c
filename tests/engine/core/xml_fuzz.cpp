// Feeds arbitrary bytes to both XML readers and prints whatever they accept
// back out with both writers. Nothing may crash, leak, recurse without bound
// or read out of bounds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/core/xml.h"
#include "engine/system/console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        VYR::SYSTEM::setConsoleSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    static const std::string path = "/tmp/plenvue-xml-fuzz-" + std::to_string(::getpid()) + ".xml";

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using VYR::IO::XML::xmlDocument;
    {
        xmlDocument doc;
        if (doc.readFrom(text))
            doc.writeTo();
    }
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (!text.empty())
            std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        xmlDocument doc;
        if (doc.readFromFile(path)) {
            doc.writeTo();
            // A save goes beside its target and is renamed over it: write to
            // a file of our own, never a device such as /dev/null.
            const std::string copy = path + ".out";
            doc.writeToFile(copy);
            std::remove(copy.c_str());
        }
        std::remove(path.c_str());
    }
    return 0;
}
