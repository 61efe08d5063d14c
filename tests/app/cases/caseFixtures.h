// Mesh files and case archives for the case tests: a small closed mesh as
// em2 and PLY bytes, "case.xml" texts and ZIP archives built from entries.
#pragma once

#include "app/cases/measurementTeethData.h"
#include "app/cases/sectionData.h"
#include "engine/editing/editMeshNode.h"
#include "engine/editing/polylineDescriptor.h"
#include "tests/app/cases/caseTestHost.h"
#include "tests/engine/core/zipFixture.h"

#include <string>
#include <vector>

namespace casetest {

// A tetrahedron scaled by s (four faces, four vertices).
inline void makeTetra(VYR::MESH::EDITING::editMeshNode& node, float s = 1)
{
    // Clearing first lets a node be reused, since the faces below name their corners by position,
    // 0 to 3, in the order the vertices are added. Each face lists its corners so that, for a
    // positive s, its normal points outwards: face 0, 2, 1 lies in z = 0 and faces down towards
    // negative z. Each edge is then run once in either direction, which is what makes the mesh
    // closed, so turn no single face around.
    node.clear();
    node.addVertex(0, 0, 0);
    node.addVertex(s, 0, 0);
    node.addVertex(0, s, 0);
    node.addVertex(0, 0, s);
    node.addTriFace(0, 2, 1);
    node.addTriFace(0, 1, 3);
    node.addTriFace(0, 3, 2);
    node.addTriFace(1, 2, 3);
}

// A file that can't be opened gives an empty string, not an error. Binary mode keeps line ends and
// control bytes as they are on disk.
inline std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes of a tetrahedron of size s as em2 (or as binary PLY).
inline std::string tetraFile(const fs::path& scratch, float s, bool ply)
{
    VYR::MESH::EDITING::editMeshNode node;
    makeTetra(node, s);
    // The name is fixed per format, so two calls sharing a scratch directory must not overlap. The
    // directory has to exist already.
    const fs::path path = scratch / (ply ? "scratch.ply" : "scratch.em2");
    if (ply)
        node.writePlyToFile(path.string(), false, true, nullptr);
    else
        node.writeEm2ToFile(path.string(), false, false, nullptr);
    // The stream is closed when readBytes returns, before the removal; Windows would refuse to
    // delete a file that is still open.
    std::string bytes = readBytes(path);
    fs::remove(path);
    return bytes;
}

// A current "case.xml" with one model-set element per name pair.
inline std::string caseXmlText(int id, const std::vector<std::pair<std::string, std::string>>& sets)
{
    std::string text = "<?xml version=\"1.0\" ?>\n<CASE Id=\"" + std::to_string(id) + "\" Version=\"2\"><ModelSets>";
    // The position k is part of the tag name, so the end tag has to repeat it: the first pair
    // gives ModelSet0, the second ModelSet1. Names go in unescaped and must not hold quotes,
    // ampersands or angle brackets. An empty list leaves ModelSets without children.
    for (size_t k = 0; k < sets.size(); ++k)
        text += "<ModelSet" + std::to_string(k)
            + " LocalOrigo=\"1\" VirtualBase=\"0\"><Date Day=\"3\" Month=\"4\" "
              "Year=\"2021\"/><Meshes><Mesh0 MeshFilename=\""
            + sets[k].first + "\"/><Mesh1 MeshFilename=\"" + sets[k].second + "\"/></Meshes></ModelSet"
            + std::to_string(k) + ">";
    return text + "</ModelSets></CASE>";
}

// Whether two polylines hold the same points (position, face, mesh) in the
// same order and the same current point.
inline ::testing::AssertionResult samePolyline(const VYR::MESH::EDITING::MODIFIER::polylineDescriptor& a,
    const VYR::MESH::EDITING::MODIFIER::polylineDescriptor& b)
{
    if (a.currentControlPoint.cV() != b.currentControlPoint.cV())
        return ::testing::AssertionFailure()
            << "current " << a.currentControlPoint.cV() << " != " << b.currentControlPoint.cV();
    // Equal sizes must be settled before the loop, which indexes b by the size of a.
    if (a.controlPoints.size() != b.controlPoints.size())
        return ::testing::AssertionFailure() << a.controlPoints.size() << " != " << b.controlPoints.size() << " points";
    for (size_t i = 0; i < a.controlPoints.size(); ++i) {
        const auto& p = a.controlPoints[i];
        const auto& q = b.controlPoints[i];
        if (!(p.position == q.position) || p.faceIndex != q.faceIndex || p.meshIndex != q.meshIndex)
            return ::testing::AssertionFailure() << "point " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}

// Stops at the first tooth that differs and adds its place to the message from samePolyline, as in
// "point 0 differs (row 1, tooth 3)".
inline ::testing::AssertionResult sameTeeth(const measurementTeethData& a, const measurementTeethData& b)
{
    for (unsigned r = 0; r < measurementTeethData::ROWS; ++r)
        for (unsigned p = 0; p < measurementTeethData::TEETH; ++p)
            if (::testing::AssertionResult same = samePolyline(a.rows[r][p], b.rows[r][p]); !same)
                return same << " (row " << r << ", tooth " << p << ")";
    return ::testing::AssertionSuccess();
}

// The section's own values are compared before its measures, so a polyline message means that
// caption, plane type and offset already agreed.
inline ::testing::AssertionResult sameSection(const sectionData::sectionItem& a, const sectionData::sectionItem& b)
{
    if (a.caption != b.caption || a.planeType != b.planeType || !(a.offset == b.offset))
        return ::testing::AssertionFailure() << "\"" << a.caption << "\" " << a.planeType << " " << a.offset << " != \""
                                             << b.caption << "\" " << b.planeType << " " << b.offset;
    return samePolyline(a.measures, b.measures);
}

inline zipFixture::entry zipEntry(const std::string& name, const std::string& data)
{
    zipFixture::entry e;
    e.name = name;
    e.data = data;
    e.deflate = true;
    return e;
}

// Address, country and sex are left out, so reading this text with readCaseInfoFile empties those
// three entries.
inline const std::string INFO_XML = "<?xml version=\"1.0\" ?><CASE ID=\"C-00042\" SURGERY=\"S\" DOCTOR=\"D\" "
                                    "PATIENT=\"P\" PATIENT_CITY=\"Town\" CHART_NUMBER=\"9\" DATE_BORN=\"1970-03-05\"/>";

} // namespace casetest
