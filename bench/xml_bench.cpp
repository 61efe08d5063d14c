// A document of 10^5 elements (a point list as case files hold them: three
// double attributes each, grouped under 100 parents) read and written by the
// XML document model, by bare TinyXML 2.6 underneath it, and by pugixml.
#include <benchmark/benchmark.h>

#include <tinyxml.h>
#include <pugixml.hpp>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/xml.h"

namespace {

using namespace VYR::IO::XML;

constexpr int groups = 100;
constexpr int perGroup = 1000; // 10^5 elements

void buildTree(xmlDocument& doc)
{
    xmlDeclaration("1.0", "", "").connect(&doc, true);
    // Later calls go through the pointer that connect returns, because the temporary it is called
    // on is gone at the end of the statement.
    xmlElement* root = xmlElement("POINTS").connect(&doc, true);
    for (int g = 0; g < groups; ++g) {
        xmlElement* group = xmlElement("GROUP").connect(root, true);
        group->setAttribute("id", g);
        for (int i = 0; i < perGroup; ++i) {
            // p ends with the loop body, so its attributes are set before connect puts the element
            // into the tree. For g = 2 and i = 4 they are x = 1, y = -1 and z = 0.004.
            xmlElement p("P");
            p.setAttribute("x", i * 0.25);
            p.setAttribute("y", g * 1.5 - i);
            p.setAttribute("z", 1e-3 * i);
            p.connect(group, true);
        }
    }
}

// Made once and shared, so that the three libraries work on the same document. The text is copied
// into a string because the document it came from dies with the lambda.
const std::string& sampleText()
{
    static const std::string text = [] {
        xmlDocument doc;
        buildTree(doc);
        return std::string(doc.writeTo());
    }();
    return text;
}

const std::string& samplePath()
{
    static const std::string path = [] {
        // The process id keeps runs that overlap from sharing a file.
        const auto p
            = std::filesystem::temp_directory_path() / ("plenvue-xml-bench-" + std::to_string(::getpid()) + ".xml");
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is handed out. Binary mode keeps its size equal to the text's, on which
        // the byte rates rest.
        std::ofstream(p, std::ios::binary) << sampleText();
        return p.string();
    }();
    return path;
}

// A different name from the sample's, so that the writing benchmarks never overwrite what the
// reading ones load.
std::string outputPath()
{
    return (std::filesystem::temp_directory_path() / ("plenvue-xml-bench-out-" + std::to_string(::getpid()) + ".xml"))
        .string();
}

// --- reading --------------------------------------------------------------

void readFile_xmlDocument(benchmark::State& state)
{
    for (auto _ : state) {
        // The document lives inside the loop, so the time covers destroying the tree as well as
        // parsing it.
        xmlDocument doc;
        benchmark::DoNotOptimize(doc.readFromFile(samplePath()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sampleText().size()));
}
BENCHMARK(readFile_xmlDocument)->Unit(benchmark::kMillisecond);

void readText_xmlDocument(benchmark::State& state)
{
    for (auto _ : state) {
        xmlDocument doc;
        // Parses from memory; set beside the file benchmark, this shows what file access adds.
        benchmark::DoNotOptimize(doc.readFrom(sampleText()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sampleText().size()));
}
BENCHMARK(readText_xmlDocument)->Unit(benchmark::kMillisecond);

void readFile_tinyxml(benchmark::State& state)
{
    for (auto _ : state) {
        TiXmlDocument doc;
        benchmark::DoNotOptimize(doc.LoadFile(samplePath().c_str()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sampleText().size()));
}
BENCHMARK(readFile_tinyxml)->Unit(benchmark::kMillisecond);

void readFile_pugixml(benchmark::State& state)
{
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_file(samplePath().c_str()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sampleText().size()));
}
BENCHMARK(readFile_pugixml)->Unit(benchmark::kMillisecond);

// --- writing --------------------------------------------------------------

void writeFile_xmlDocument(benchmark::State& state)
{
    xmlDocument doc;
    // Built once ahead of the loop, so only writing is timed.
    buildTree(doc);
    const std::string path = outputPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.writeToFile(path));
    // The file is overwritten in each iteration, so one removal after the loop is enough.
    std::remove(path.c_str());
}
BENCHMARK(writeFile_xmlDocument)->Unit(benchmark::kMillisecond);

void writeText_xmlDocument(benchmark::State& state)
{
    xmlDocument doc;
    buildTree(doc);
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.writeTo().size());
}
BENCHMARK(writeText_xmlDocument)->Unit(benchmark::kMillisecond);

void writeFile_tinyxml(benchmark::State& state)
{
    TiXmlDocument doc;
    // Filled from the sample text, so that TinyXML writes the same elements as the document model.
    doc.Parse(sampleText().c_str());
    const std::string path = outputPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.SaveFile(path.c_str()));
    std::remove(path.c_str());
}
BENCHMARK(writeFile_tinyxml)->Unit(benchmark::kMillisecond);

void writeFile_pugixml(benchmark::State& state)
{
    pugi::xml_document doc;
    doc.load_string(sampleText().c_str());
    const std::string path = outputPath();
    // Indents by four spaces as TinyXML does, where pugixml's default is a tab, so that the files
    // are alike in size.
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.save_file(path.c_str(), "    "));
    std::remove(path.c_str());
}
BENCHMARK(writeFile_pugixml)->Unit(benchmark::kMillisecond);

// --- building and destroying the tree ----------------------------------------

void buildAndDestroy_xmlDocument(benchmark::State& state)
{
    for (auto _ : state) {
        // Goes out of scope in each iteration, which puts the destruction of the 100,000 points on
        // the clock along with the building.
        xmlDocument doc;
        buildTree(doc);
        benchmark::DoNotOptimize(doc.getSlavesCount());
    }
}
BENCHMARK(buildAndDestroy_xmlDocument)->Unit(benchmark::kMillisecond);

struct removeSample {
    ~removeSample() { std::remove(samplePath().c_str()); }
} cleanup;

} // namespace
