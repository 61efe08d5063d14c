// Writes a ".ortho" case in the current layout from an upper and a lower
// scan (STL): "case.xml" naming two em2 model files, "info.xml" with sample
// patient data, the model files and, when given, the scans' licence notice
// (also copied beside the archive as <out>.NOTICE.md). With an offset the
// upper scan is moved by it (millimetres) and nothing else changes. Without
// one the upper scan is lowered (or raised) onto the lower one and settles
// there as a bite, found from the meshes (one line on the output tells the
// motion and whether contacts around its centre hold the arch), and the case
// gets its local origin: both scans move so that the origin lies between the
// arches on their contact plane.
//
//   plenvue_make_sample_case <upper.stl> <lower.stl> <out.ortho> [<notice> [<dx> <dy> <dz>]]
#include "app/cases/caseXmlHelpers.h"
#include "app/cases/modelSetXml.h"
#include "app/cases/sampleBite.h"
#include "app/cases/workSheet.h"
#include "engine/core/ioFile.h"
#include "engine/core/xmlComment.h"
#include "engine/core/xmlDeclaration.h"
#include "engine/core/xmlDocument.h"
#include "platform/fs/files.h"
#include "platform/fs/writes.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

using VYR::IO::XML::xmlDocument;
using VYR::IO::XML::xmlElement;

int main(int argc, char** argv)
{
    if (argc < 4 || (argc > 5 && argc != 8)) {
        std::fprintf(stderr, "usage: %s <upper.stl> <lower.stl> <out.ortho> [<notice> [<dx> <dy> <dz>]]\n", argv[0]);
        return 2;
    }
    float offset[3] = {0, 0, 0};
    for (int i = 0; argc == 8 && i < 3; ++i) {
        char* end = nullptr;
        offset[i] = std::strtof(argv[5 + i], &end);
        if (end == argv[5 + i] || *end != '\0' || !std::isfinite(offset[i])) {
            std::fprintf(stderr, "bad offset %s\n", argv[5 + i]);
            return 2;
        }
    }
    // A write past the file-size limit fails with its reason, and the
    // temporary folder goes.
    plat::fs::failWritesPastSizeLimit();
    const std::string out = argv[3];
    plat::fs::TempDir temporary;
    if (temporary.path().empty()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const std::string folder = temporary.path() + "/";

    orthoWorkSheet sheet;
    sheet.caseNumber = 1;
    orthoModelSet& set = sheet.getOrthoModelSet(0);
    const std::array<std::string, 2> names = {"UPPER.m", "LOWER.m"};
    for (unsigned i = 0; i < 2; ++i)
        if (!set.mesh(i).readStlFromFile(argv[1 + i], true, nullptr) || set.mesh(i).fn() == 0) {
            std::fprintf(stderr, "cannot read %s\n", argv[1 + i]);
            return 1;
        }
    using matrix = VYR::MATH::matrix4<float>;
    if (argc == 8) {
        if (offset[0] != 0 || offset[1] != 0 || offset[2] != 0)
            set.mesh(0).transform(matrix::getTranslate(offset[0], offset[1], offset[2]));
    } else {
        // The crowns come closest at a twentieth of a millimetre: touching
        // on screen, with no crown inside the other; the upper arch settles
        // until contacts on both sides hold it.
        const sampleBite::rest bite = sampleBite::settleBite(set.mesh(0), set.mesh(1), 0.05f);
        if (!bite.found) {
            std::fprintf(stderr, "the arches do not face each other\n");
            return 1;
        }
        set.mesh(0).transform(bite.motion());
        std::printf("the upper arch turned %.2f degrees and moved by (%.2f, %.2f, %.2f) mm, %s\n", bite.tiltDegrees(),
            bite.translation.x, bite.translation.y, bite.translation.z,
            bite.held ? "held by contacts around its centre" : "not held by its contacts");
        const VYR::MATH::point3<float> origin = sampleBite::localOrigin(set.mesh(0), set.mesh(1), bite.contactY);
        for (unsigned i = 0; i < 2; ++i)
            set.mesh(i).transform(matrix::getTranslate(-origin.x, -origin.y, -origin.z));
        set.setFlag(modelSet::LOCAL_ORIGIN);
    }
    for (unsigned i = 0; i < 2; ++i)
        if (!set.mesh(i).writeEm2ToFile(folder + names[i], false, false, nullptr)) {
            std::fprintf(stderr, "cannot write %s\n", names[i].c_str());
            return 1;
        }

    xmlDocument document;
    VYR::IO::XML::xmlComment(sheet.host.title() + " - Case").connect(&document, true);
    VYR::IO::XML::xmlDeclaration("1.0", caseXml::ENCODING, "").connect(&document, true);
    xmlElement* root = xmlElement("CASE").connect(&document, true);
    root->setAttribute("Id", 1);
    root->setAttribute("Version", orthoWorkSheet::CURRENT_VERSION);
    xmlElement* sets = xmlElement("ModelSets").connect(root, true);
    writeModelSetXml(set, sets, "ModelSet0", names, nullptr);
    if (!document.writeToFile(folder + "case.xml"))
        return 1;

    xmlDocument info;
    VYR::IO::XML::xmlDeclaration("1.0", caseXml::ENCODING, "").connect(&info, true);
    xmlElement* caseInfo = xmlElement("CASE").connect(&info, true);
    caseInfo->setAttribute("ID", "C-00001");
    caseInfo->setAttribute("SURGERY", "Sample surgery");
    caseInfo->setAttribute("DOCTOR", "Sample doctor");
    caseInfo->setAttribute("PATIENT", "Sample patient");
    caseInfo->setAttribute("PATIENT_ADDRESS", "");
    caseInfo->setAttribute("PATIENT_CITY", "");
    caseInfo->setAttribute("PATIENT_COUNTRY", "");
    caseInfo->setAttribute("PATIENT_SEX", "");
    caseInfo->setAttribute("CHART_NUMBER", "1");
    caseInfo->setAttribute("DATE_BORN", "");
    if (!info.writeToFile(folder + "info.xml"))
        return 1;

    std::vector<std::string> entries = {"case.xml", "info.xml", names[0], names[1]};
    std::vector<std::string> sources = {folder + "case.xml", folder + "info.xml", folder + names[0], folder + names[1]};
    if (argc > 4) {
        entries.push_back("NOTICE.md");
        sources.push_back(argv[4]);
        std::ifstream in(argv[4], std::ios::binary);
        const std::string notice((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string copy = out + ".NOTICE.md";
        if (!in || !plat::fs::replaceFileContents(copy, notice.data(), notice.size())) {
            std::fprintf(stderr, "cannot write %s: %s\n", copy.c_str(), std::strerror(errno));
            return 1;
        }
    }
    if (!VYR::IO::ioFile::writeToZipFile(out, entries, sources)) {
        std::fprintf(stderr, "cannot write %s: %s\n", out.c_str(),
            errno != 0 ? std::strerror(errno) : "a source could not be read");
        return 1;
    }
    return 0;
}
