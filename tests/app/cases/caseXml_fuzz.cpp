// Fuzz target of the case description reader: the input is a "case.xml".
// Whatever it holds, the worksheet ends with at least one model set, each
// with two meshes and two file names, and a refused file leaves one set; no
// polyline of a set keeps a current point past its points, and a file read
// gives a case number within the range "Id" holds. A case read is written
// as the case writer writes it, and what it writes reads back to the same
// text: a case saved comes out as it was read.
#include "app/cases/caseXmlHelpers.h"
#include "app/cases/modelSetXml.h"
#include "app/cases/workSheet.h"
#include "engine/core/xmlComment.h"
#include "engine/core/xmlDeclaration.h"
#include "engine/core/xmlDocument.h"
#include "tests/engine/mesh/fuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// "case.xml" of the sheet's case, on one line, as the case writer makes it.
std::string written(orthoWorkSheet& sheet)
{
    using namespace VYR::IO::XML;
    xmlDocument document;
    xmlComment("Plenvue - Case").connect(&document, true);
    xmlDeclaration("1.0", caseXml::ENCODING, "").connect(&document, true);
    xmlElement* root = xmlElement("CASE").connect(&document, true);
    root->setAttribute("Id", static_cast<int>(sheet.caseNumber));
    root->setAttribute("Version", sheet.version);
    xmlElement* sets = xmlElement("ModelSets").connect(root, true);
    for (size_t n = 0; n < sheet.modelSets.size(); ++n) {
        orthoModelSet& set = sheet.getOrthoModelSet(static_cast<unsigned>(n));
        writeModelSetXml(set, sets, "ModelSet" + std::to_string(n), {set.fileNames[0], set.fileNames[1]}, nullptr);
    }
    return document.writeCompact();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    meshfuzz::silenceConsole();
    static orthoWorkSheet sheet;
    sheet.clear();
    VYR::IO::XML::xmlDocument document;
    if (!document.readFrom(std::string_view(reinterpret_cast<const char*>(data), size)))
        return 0;
    // A folder that does not exist: no model file is ever found.
    const bool ok = sheet.openCaseFromDocument(document, "/nonexistent-plenvue-fuzz/", nullptr);
    if (sheet.modelSets.empty())
        std::abort();
    using VYR::MESH::EDITING::MODIFIER::polylineDescriptor;
    auto pastThePoints = [](const polylineDescriptor& line) {
        const unsigned current = line.currentControlPoint.cV();
        return current != polylineDescriptor::NONE && current >= line.controlPoints.size();
    };
    for (const auto& set : sheet.modelSets) {
        if (set->meshCount() != 2 || set->fileNames.size() != 2 || set->hasFlag(modelSet::LOADED))
            std::abort();
        const auto& ortho = static_cast<const orthoModelSet&>(*set);
        for (const auto& line : ortho.archLines)
            if (pastThePoints(line))
                std::abort();
        for (const auto& row : ortho.teeth.rows)
            for (const auto& tooth : row)
                if (pastThePoints(tooth))
                    std::abort();
        for (const auto& item : ortho.sections.items)
            if (pastThePoints(item->measures))
                std::abort();
    }
    if (!ok && sheet.modelSets.size() != 1)
        std::abort();
    if (ok && sheet.caseNumber > static_cast<unsigned>(orthoWorkSheet::MAX_CASE_NUMBER))
        std::abort();
    if (ok) {
        const std::string first = written(sheet);
        static orthoWorkSheet again;
        again.clear();
        VYR::IO::XML::xmlDocument back;
        if (!back.readFrom(first) || !again.openCaseFromDocument(back, "/nonexistent-plenvue-fuzz/", nullptr)
            || written(again) != first)
            std::abort();
    }
    return 0;
}
