// The polyline descriptor: its XML form inside case documents (written and
// parsed through the real document model), copies, sizes and the checked
// access that keeps stored indices from reaching a mesh.
#include "engine/editing/polylineDescriptor.h"

#include "engine/core/xmlDocument.h"
#include "engine/editing/editMeshNode.h"

#include <gtest/gtest.h>

using VYR::IO::XML::xmlDocument;
using VYR::IO::XML::xmlElement;
using VYR::MESH::EDITING::MODIFIER::polylineDescriptor;
using P = VYR::MATH::point3<float>;

namespace {

// The text of a descriptor saved under a root element "ROOT" as "ARCH".
std::string saved(const polylineDescriptor& d)
{
    xmlDocument doc;
    xmlElement* root = xmlElement("ROOT").connect(&doc, true);
    EXPECT_TRUE(d.saveToXML(root, "ARCH"));
    return doc.writeTo();
}

// Reads the element "ARCH" under the root of text into a fresh descriptor.
bool load(const std::string& text, polylineDescriptor& d)
{
    xmlDocument doc;
    EXPECT_TRUE(doc.readFrom(text)) << text;
    auto* root = static_cast<xmlElement*>(doc.findNode("ROOT"));
    auto* arch = static_cast<xmlElement*>(root->findNode("ARCH"));
    return d.openFromXML(*arch);
}

struct counter {
    int n = 0;
    void hit() { ++n; }
};

VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate> countOn(counter& c)
{
    return VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate>(VYR::SYSTEM::delegate::fromMethod<&counter::hit>(&c));
}

} // namespace

TEST(polylineDescriptor, writesNamesAttributesAndSixDigitsAndReadsElevenPointsBack)
{
    polylineDescriptor d;
    for (unsigned i = 0; i < 11; ++i)
        d.controlPoints.emplace_back(P{float(i), 2.5f, -1}, i == 3 ? polylineDescriptor::NONE : 100 + i, i % 2);
    d.controlPoints[0].position = {12.3456789f, 0, 0};
    d.currentControlPoint = 1;
    const std::string text = saved(d);
    EXPECT_NE(text.find("CurrCP=\"1\""), std::string::npos) << text;
    for (const char* name : {"<CP00", "<CP09", "<CP10", "<POS", "F=\"4294967295\"", "MeshIndex=\"1\"", "X=\"12.3457\""})
        EXPECT_NE(text.find(name), std::string::npos) << name << "\n" << text;
    EXPECT_EQ(text.find("<CP010"), std::string::npos);

    polylineDescriptor back;
    ASSERT_TRUE(load(text, back));
    ASSERT_EQ(back.controlPoints.size(), 11u);
    EXPECT_EQ(back.currentControlPoint.cV(), 1u);
    for (unsigned i = 1; i < 11; ++i) {
        EXPECT_EQ(back.controlPoints[i].position, d.controlPoints[i].position) << i;
        EXPECT_EQ(back.controlPoints[i].faceIndex, d.controlPoints[i].faceIndex) << i;
        EXPECT_EQ(back.controlPoints[i].meshIndex, d.controlPoints[i].meshIndex) << i;
    }
    EXPECT_FLOAT_EQ(back.controlPoints[0].position.x, 12.3457f);
}

TEST(polylineDescriptor, emptyPolylineWritesOnlyNoneAndReadsBackTrue)
{
    polylineDescriptor d;
    const std::string text = saved(d);
    EXPECT_NE(text.find("<ARCH CurrCP=\"4294967295\""), std::string::npos) << text;
    polylineDescriptor back;
    back.currentControlPoint = 0;
    EXPECT_TRUE(load(text, back));
    EXPECT_TRUE(back.controlPoints.empty());
    EXPECT_EQ(back.currentControlPoint.cV(), polylineDescriptor::NONE);
}

TEST(polylineDescriptor, readingStopsAtGapsAndReportsIncompleteParts)
{
    const std::string pos = "<POS X=\"1\" Y=\"2\" Z=\"3\"/>";
    struct row {
        const char* what;
        std::string body;
        const char* curr;
        bool result;
        size_t points;
        unsigned current;
        // The first point's z: 0, as a new point has it, where its POS is
        // missing.
        float z;
    } rows[] = {
        {"gap after CP01",
            "<CP00 F=\"1\" MeshIndex=\"0\">" + pos + "</CP00><CP01 F=\"2\" MeshIndex=\"0\">" + pos
                + "</CP01><CP03 F=\"3\" MeshIndex=\"0\">" + pos + "</CP03>",
            " CurrCP=\"1\"", true, 2, 1, 3},
        {"one-digit names",
            "<CP0 F=\"1\" MeshIndex=\"0\">" + pos + "</CP0><CP1 F=\"1\" MeshIndex=\"0\">" + pos + "</CP1>",
            " CurrCP=\"0\"", true, 0, polylineDescriptor::NONE, 0},
        {"no CurrCP", "<CP00 F=\"1\" MeshIndex=\"0\">" + pos + "</CP00>", "", false, 1, 7, 3},
        {"missing POS", "<CP00 F=\"1\" MeshIndex=\"0\"/>", " CurrCP=\"0\"", false, 1, 0, 0},
        {"POS after another element", "<CP00 F=\"1\" MeshIndex=\"0\"><NOTE/>" + pos + "</CP00>", " CurrCP=\"0\"", true,
            1, 0, 3},
        {"missing F", "<CP00 MeshIndex=\"0\">" + pos + "</CP00>", " CurrCP=\"0\"", false, 1, 0, 3},
        {"bad MeshIndex", "<CP00 F=\"1\" MeshIndex=\"x\">" + pos + "</CP00>", " CurrCP=\"0\"", false, 1, 0, 3},
        {"CurrCP past the points", "<CP00 F=\"1\" MeshIndex=\"0\">" + pos + "</CP00>", " CurrCP=\"5\"", true, 1,
            polylineDescriptor::NONE, 3},
    };
    for (const row& r : rows) {
        polylineDescriptor d;
        d.currentControlPoint = 7;
        const std::string text = std::string("<ROOT><ARCH") + r.curr + ">" + r.body + "</ARCH></ROOT>";
        EXPECT_EQ(load(text, d), r.result) << r.what;
        EXPECT_EQ(d.controlPoints.size(), r.points) << r.what;
        EXPECT_EQ(d.currentControlPoint.cV(), r.current) << r.what;
        if (!d.controlPoints.empty()) {
            EXPECT_EQ(d.controlPoints[0].position.z, r.z) << r.what;
        }
    }
}

TEST(polylineDescriptor, copiesClearTransformAndSize)
{
    VYR::MESH::EDITING::editMeshNode a, b;
    polylineDescriptor d;
    d.meshes = {&a, &b};
    for (int i = 0; i < 5; ++i)
        d.controlPoints.emplace_back(P{float(i), 0, 0}, 4, 1);
    d.currentControlPoint = 2;
    EXPECT_EQ(d.getNumBytes(), 7108u);

    d.transform(VYR::MATH::matrix4<float>::getTranslate(1, 2, 3));
    EXPECT_EQ(d.controlPoints[4].position, (P{5, 2, 3}));
    EXPECT_EQ(d.controlPoints[4].faceIndex, 4u);

    counter c;
    polylineDescriptor copy(d);
    copy.currentControlPoint.registerEventOnChangeValue(countOn(c));
    EXPECT_EQ(copy.currentControlPoint.cV(), 2u);
    EXPECT_EQ(copy.meshes, d.meshes);
    copy = polylineDescriptor();
    EXPECT_EQ(c.n, 1);
    copy.clear(); // already none: still heard
    EXPECT_EQ(c.n, 2);
    d.clear();
    EXPECT_TRUE(d.controlPoints.empty());
    EXPECT_TRUE(d.meshes.empty());
    EXPECT_EQ(d.getNumBytes(), 32u);
}

TEST(polylineDescriptor, storedIndicesOutsideTheMeshesReadAsNone)
{
    VYR::MESH::EDITING::editMeshNode node;
    node.getEditMesh()->buildFromTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
    polylineDescriptor d;
    d.meshes = {&node};
    d.controlPoints
        = {{P{0, 0, 0}, 0, 0}, {P{0, 0, 0}, 1, 0}, {P{0, 0, 0}, 0, 3}, {P{0, 0, 0}, polylineDescriptor::NONE, 0}};
    EXPECT_EQ(d.faceOf(0), 0u);
    EXPECT_EQ(d.faceOf(1), polylineDescriptor::NONE); // the mesh has one face
    EXPECT_EQ(d.meshOf(2), nullptr);
    EXPECT_EQ(d.faceOf(2), polylineDescriptor::NONE);
    EXPECT_EQ(d.faceOf(3), polylineDescriptor::NONE);
    EXPECT_EQ(d.meshOf(9), nullptr);
    d.currentControlPoint = 4;
    EXPECT_EQ(d.current(), polylineDescriptor::NONE);
    d.currentControlPoint = 3;
    EXPECT_EQ(d.current(), 3u);
}

TEST(polylineDescriptor, transformsAsRowVectorsDividedByWAndListsPositionsInOrder)
{
    polylineDescriptor d;
    d.controlPoints = {{P{1, 2, 3}, 8, 1}, {P{0, 0, 0}, polylineDescriptor::NONE, 0}};
    VYR::MATH::matrix4<float> m = VYR::MATH::matrix4<float>::IDENTITY();
    m(0, 1) = 1; // x feeds y
    m(3, 0) = 5; // translation along x
    m(2, 3) = 1; // z feeds the homogeneous coordinate
    d.transform(m);
    // (1, 2, 3, 1) M = (6, 3, 3, 4), divided by 4.
    EXPECT_EQ(d.controlPoints[0].position, (P{1.5f, 0.75f, 0.75f}));
    EXPECT_EQ(d.controlPoints[1].position, (P{5, 0, 0}));
    EXPECT_EQ(d.controlPoints[0].faceIndex, 8u);
    EXPECT_EQ(d.controlPoints[0].meshIndex, 1u);

    std::vector<P> positions{P{9, 9, 9}, P{9, 9, 9}, P{9, 9, 9}};
    std::vector<unsigned> faces{7};
    EXPECT_EQ(d.getControlPointPositions(positions, faces), 2u);
    EXPECT_EQ(positions, (std::vector<P>{P{1.5f, 0.75f, 0.75f}, P{5, 0, 0}}));
    EXPECT_EQ(faces, (std::vector<unsigned>{8, polylineDescriptor::NONE}));

    // Copies keep the handle link; assignment replaces the points.
    int handle = 0;
    d.controlPoints[1].handleMesh = &handle;
    polylineDescriptor longer;
    longer.controlPoints.resize(4);
    longer = d;
    ASSERT_EQ(longer.controlPoints.size(), 2u);
    EXPECT_EQ(longer.controlPoints[1].handleMesh, &handle);
    EXPECT_EQ(polylineDescriptor(d).controlPoints[1].handleMesh, &handle);
}

namespace {

// An element that counts how often its name is read.
struct countedElement : xmlElement {
    countedElement(const std::string& name, long& reads) : xmlElement(name), reads(reads) { }
    const std::string& getValue() const override
    {
        ++reads;
        return xmlElement::getValue();
    }
    long& reads;
};

// Links a heap element under parent, as a reader's tree holds it.
xmlElement* linkCounted(xmlElement* parent, const std::string& name, long& reads)
{
    auto* e = new countedElement(name, reads);
    e->VYR::SYSTEM::linker::connect(parent, true);
    return e;
}

} // namespace

// The points are found by name among the children, wherever they stand. A
// case of n points once cost n * n / 2 name reads, one pass over the
// children a point: a 4 MiB case holds 400 000 of them. The names are read
// a bounded number of times each, in file order or reversed.
TEST(polylineDescriptor, readingNPointsReadsEachNameABoundedNumberOfTimes)
{
    for (const unsigned n : {1u, 10u, 3000u}) {
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::to_string(n) + " points, reversed " + std::to_string(reversed));
            long reads = 0;
            xmlElement arch("ARCH");
            arch.setAttribute("CurrCP", 0);
            for (unsigned i = 0; i < n; ++i) {
                const unsigned k = reversed ? n - 1 - i : i;
                xmlElement* point = linkCounted(&arch, polylineDescriptor::controlPointElementName(k), reads);
                point->setAttribute("F", k);
                point->setAttribute("MeshIndex", 0);
                xmlElement* pos = linkCounted(point, "POS", reads);
                pos->setAttribute("X", static_cast<int>(k));
                pos->setAttribute("Y", 0);
                pos->setAttribute("Z", 0);
            }
            // The first and last point given again further on, with nothing
            // in them: the first of a name counts.
            linkCounted(&arch, polylineDescriptor::controlPointElementName(0), reads);
            linkCounted(&arch, polylineDescriptor::controlPointElementName(n - 1), reads);
            const long names = 2L * n + 2;
            reads = 0;
            polylineDescriptor d;
            EXPECT_TRUE(d.openFromXML(arch));
            ASSERT_EQ(d.controlPoints.size(), n);
            for (unsigned k = 0; k < n; ++k) {
                EXPECT_EQ(d.controlPoints[k].faceIndex, k);
                EXPECT_EQ(d.controlPoints[k].position.x, float(k));
            }
            EXPECT_LE(reads, 2 * names);
        }
    }
}
