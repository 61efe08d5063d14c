// Feeds arbitrary bytes to both XML readers and prints whatever they accept
// back out with both writers. Nothing may crash, leak, recurse without bound
// or read out of bounds. The walk that bounds TinyXML's nesting and width
// must also find the very depth TinyXML's own parse reaches and the most
// attributes it gives one element.
#include <tinyxml.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/xml.h"
#include "engine/core/xmlNesting.h"
#include "engine/system/console.h"

namespace {

using VYR::IO::XML::measureNesting;
using VYR::IO::XML::xmlExtent;
using VYR::IO::XML::xmlNesting;

// The element nesting of TinyXML's tree and the most attributes on one of
// its elements, counted without recursing.
std::pair<int, int> treeDepthAndWidth(const TiXmlDocument& doc)
{
    int deepest = 0;
    int widest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> stack{{&doc, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        for (const TiXmlNode* c = node->FirstChild(); c; c = c->NextSibling()) {
            if (c->Type() == TiXmlNode::TINYXML_ELEMENT) {
                deepest = std::max(deepest, depth + 1);
                int attributes = 0;
                for (const TiXmlAttribute* a = c->ToElement()->FirstAttribute(); a; a = a->Next())
                    ++attributes;
                widest = std::max(widest, attributes);
                stack.emplace_back(c, depth + 1);
            }
        }
    }
    return {deepest, widest};
}

// TinyXML links every element it enters into its tree, also when the parse
// then fails, with the attributes it gave it, so its tree is exactly as deep
// and as wide as its parser went: the walk must find that depth and width,
// in every encoding, over the whole text and up to
// the first root's end, where the parse of the cut text must succeed if the
// root did. Texts the walk finds deeper than the stack takes are not parsed.
void checkNesting(std::string_view text)
{
    const std::size_t padding = 16;
    std::string whole(text.substr(0, text.find('\0')));
    whole.append(padding, '\0');
    for (const TiXmlEncoding encoding : {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY}) {
        for (const xmlExtent extent : {xmlExtent::whole, xmlExtent::firstRoot}) {
            const xmlNesting nesting = measureNesting(whole.c_str(), encoding, 1 << 20, 1 << 20, extent);
            if (nesting.deepest > 2000)
                continue;
            std::string parsed = whole;
            const bool cut = extent == xmlExtent::firstRoot && nesting.rootEnd != xmlNesting::npos;
            if (cut) {
                parsed.resize(nesting.rootEnd);
                parsed.append(padding, '\0');
            }
            TiXmlDocument doc;
            doc.Parse(parsed.c_str(), nullptr, encoding);
            const auto [depth, width] = treeDepthAndWidth(doc);
            if (depth != nesting.deepest || width != nesting.widest || (cut && doc.Error())) {
                std::fprintf(stderr,
                    "walked %d levels and %d attributes, TinyXML %d and %d (encoding %d, extent %d, cut %d: %s)\n",
                    nesting.deepest, nesting.widest, depth, width, int(encoding), int(extent), int(cut),
                    doc.ErrorDesc());
                std::abort();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        VYR::SYSTEM::setConsoleSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    static const std::string path = "/tmp/plenvue-xml-fuzz-" + std::to_string(::getpid()) + ".xml";

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkNesting(text);
    using VYR::IO::XML::xmlDocument;
    {
        xmlDocument doc;
        if (doc.readFrom(text)) {
            // The compact line stands for the same tree as the plain one.
            xmlDocument plain, compact;
            const bool plainRead = plain.readFrom(doc.writeTo());
            const bool compactRead = compact.readFrom(doc.writeCompact());
            if (plainRead != compactRead || (plainRead && plain.writeTo() != compact.writeTo()))
                std::abort();
        }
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
