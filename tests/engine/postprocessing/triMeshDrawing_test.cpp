/*
 * Runs triMesh against a renderer that writes each call down as text instead of drawing, then
 * compares the log with an expected sequence. A mesh is tied to a recorder when built; a test sets
 * its flags and shading mode, calls cache(), render() or discard(), and picks log entries by
 * prefix. The log keeps growing, so it is cleared just before the step under test. The caching
 * cases look at what gets uploaded, the drawing cases at the order of states and draws, and the
 * last case at the material in force at the moment of a draw.
 */
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderingContext.h"
#include "tests/engine/postprocessing/postTestSupport.h"
#include "tests/engine/rendering/recordingRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace posttest;
using VD = VYR::RENDERING::vertexDeclaration;

namespace {

using namespace VYR::RENDERING;

// Records uploads, binds, draws and discards besides the state calls.
class drawingRecorder : public testing_support::recordingRenderer {
public:
    // Makes vertex uploads report failure. The call is still logged and its data still copied, and
    // index and declaration calls go on succeeding.
    bool failUploads = false;
    // Copies of the latest position and colour uploads, so a test can still read them after
    // cache() has returned. The next upload of the same kind overwrites them.
    std::vector<point> lastPositions;
    std::vector<VYR::CORE::color> lastColours;

    bool cacheVertexBufferElement(vertexBuffer*, vertexComponents component, void* data, unsigned count) override
    {
        calls.push_back("upload " + name(component) + " " + std::to_string(count));
        // The untyped pointer is read as an array of exactly this element type, so the mesh must
        // hand over count packed points here and count packed colours below. Normals are logged
        // but not kept.
        if (component == VD::VC_POS3F)
            lastPositions.assign(static_cast<point*>(data), static_cast<point*>(data) + count);
        if (component == VD::VC_COL4B)
            lastColours.assign(static_cast<VYR::CORE::color*>(data), static_cast<VYR::CORE::color*>(data) + count);
        return !failUploads;
    }
    bool cacheIndexBuffer(indexBuffer*, unsigned int*, unsigned count) override
    {
        calls.push_back("indices " + std::to_string(count));
        return true;
    }
    bool cacheVertexDeclaration(vertexDeclaration* d) override
    {
        // The mask is logged in decimal, which is why the expected rows build it with
        // std::to_string from the same bits.
        calls.push_back("declare " + std::to_string(d->getMaskComponent()));
        return true;
    }
    bool setVertexDeclaration(const vertexDeclaration*) override
    {
        calls.push_back("bind declaration");
        return true;
    }
    bool setVertexBuffer(const vertexBuffer* b) override
    {
        // A buffer is logged under the first component of its declaration, so one holding several
        // components would show up as the first alone.
        calls.push_back("bind " + name(b->getDeclaration().getVertexComponent(0)));
        return true;
    }
    // This call carries the mode and both counts and stands for the indexed draw, hence its log
    // name. The "draw" prefix therefore picks up both this and draw().
    bool setIndexBuffer(const indexBuffer*, DRAW_MODE mode, unsigned vertexCount, unsigned indexCount) override
    {
        calls.push_back("drawIndexed " + std::to_string(mode) + " " + std::to_string(vertexCount) + " "
            + std::to_string(indexCount));
        return true;
    }
    bool draw(DRAW_MODE mode, unsigned first, unsigned count) override
    {
        calls.push_back("draw " + std::to_string(mode) + " " + std::to_string(first) + " " + std::to_string(count));
        return true;
    }
    // The discard entries do not say which object was handed over, so tests can check their number
    // and order but not their identity.
    void addVertexDeclarationToDiscardList(vertexDeclaration*) override { calls.push_back("discard declaration"); }
    void addVertexBufferToDiscardList(vertexBuffer*) override { calls.push_back("discard buffer"); }
    void addIndexBufferToDiscardList(indexBuffer*) override { calls.push_back("discard indices"); }

    static std::string name(unsigned c)
    {
        return c == VD::VC_POS3F ? "position" : c == VD::VC_NOR3F ? "normal" : c == VD::VC_COL4B ? "colour" : "other";
    }
    // The calls that start with prefix, in order.
    std::vector<std::string> only(const std::vector<std::string>& prefixes) const
    {
        std::vector<std::string> out;
        // A prefix counts at position 0 only: "material" does not pick "colorMaterial", while
        // "draw" also picks "drawIndexed 3 8 36". The break keeps a call that matches two prefixes
        // from being listed twice.
        for (const auto& c : calls)
            for (const auto& p : prefixes)
                if (c.rfind(p, 0) == 0) {
                    out.push_back(c);
                    break;
                }
        return out;
    }
};

// The mesh goes on using r after this returns, so the recorder has to be declared before the mesh
// and outlive it. The cube has 8 vertices and 12 faces, which gives the 36 indices or corners
// expected below.
triMesh cubeOn(drawingRecorder& r)
{
    triMesh m(&r);
    m.makeCube();
    return m;
}

} // namespace

TEST(triMeshDrawing, buffersFollowTheShadingMode)
{
    struct row {
        const char* what;
        unsigned long shading;
        int flags;
        bool colours;
        std::vector<std::string> expected;
    };
    // Smooth shading shares vertices: 8 of the cube plus the loose one make 9, with 12 * 3 = 36
    // indices. Flat shading repeats a vertex for each corner and has no index buffer: 36 + 1 = 37.
    // Colours are uploaded when flag 8 is set and the mesh has them; rows three and four each lack
    // one of the two. The mask is 10240 without colours and 75776 with them.
    const std::vector<row> rows = {
        {"smooth", 1, 1, false,
            {"upload position 9", "upload normal 9", "indices 36", "declare " + std::to_string(0x800 | 0x2000)}},
        {"smooth with colours", 1, 1 | 8, true,
            {"upload position 9", "upload normal 9", "upload colour 9", "indices 36",
                "declare " + std::to_string(0x800 | 0x2000 | 0x10000)}},
        {"flag 8 without colours", 1, 1 | 8, false,
            {"upload position 9", "upload normal 9", "indices 36", "declare " + std::to_string(0x800 | 0x2000)}},
        {"flat: three corners a face and the loose vertex", 0, 2, true,
            {"upload position 37", "upload normal 37", "declare " + std::to_string(0x800 | 0x2000)}},
        {"flat with colours", 0, 4 | 8, true,
            {"upload position 37", "upload normal 37", "upload colour 37",
                "declare " + std::to_string(0x800 | 0x2000 | 0x10000)}},
    };
    for (const row& r : rows) {
        drawingRecorder rec;
        triMesh m = cubeOn(rec);
        m.addVertex(5, 5, 5); // used by no face
        // Both kinds of normals are removed, yet each row expects a normal upload, so cache() has
        // to make them itself.
        m.clearVertexNormal();
        m.clearFaceNormal();
        // Red differs from vertex to vertex (vertex 3 gets 13), so a corner that took the wrong
        // vertex's colour would be noticed.
        if (r.colours)
            for (unsigned v = 0; v < m.vn(); ++v)
                m.addVertexColor((unsigned char)(10 + v), 20, 30, 255);
        m.surfaceDisplayMode = r.shading;
        m.renderFlags = VYR::SYSTEM::flags<int>(r.flags);
        rec.calls.clear();
        ASSERT_TRUE(m.cache()) << r.what;
        EXPECT_EQ(rec.only({"upload", "indices", "declare"}), r.expected) << r.what;
        EXPECT_TRUE(m.isCached()) << r.what;
        EXPECT_EQ(m.getCachedShading(), int(r.shading)) << r.what;
        // In flat mode the corners come face by face and the loose vertex last, at index 36. The
        // cube's first face starts at vertex 3, so that is corner 0.
        if (r.shading == 0) {
            ASSERT_EQ(rec.lastPositions.size(), 37u);
            EXPECT_EQ(rec.lastPositions[36], point(5, 5, 5));
            EXPECT_EQ(rec.lastPositions[0], m.vPos(3));
        }
        // & binds tighter than && but looser than ==, so this reads as shading == 0 && (flags &
        // 8).
        if (r.shading == 0 && r.flags & 8) {
            // The corners take their vertex's colour, the loose vertex
            // opaque black.
            ASSERT_EQ(rec.lastColours.size(), 37u);
            // Corner c belongs to face c / 3 at place c % 3: corner 7 is place 1 of face 2.
            for (unsigned c = 0; c < 36; ++c)
                EXPECT_EQ(rec.lastColours[c], m.vCol(c / 3, c % 3)) << c;
            EXPECT_EQ(rec.lastColours[0], VYR::CORE::color(13, 20, 30, 255));
            EXPECT_EQ(rec.lastColours[36], VYR::CORE::color(0, 0, 0, 255));
        }
        // A change of shading makes the copy stale.
        m.surfaceDisplayMode = 1 - r.shading;
        EXPECT_FALSE(m.isCached()) << r.what;
    }
}

TEST(triMeshDrawing, aFlatCubeUploadsThirtySixCorners)
{
    drawingRecorder rec;
    triMesh m = cubeOn(rec);
    m.surfaceDisplayMode = 0;
    rec.calls.clear();
    ASSERT_TRUE(m.cache());
    EXPECT_EQ(rec.only({"upload"}), (std::vector<std::string>{"upload position 36", "upload normal 36"}));
}

TEST(triMeshDrawing, nothingIsCachedWithoutFlagsVerticesOrRendererAndFailuresLeaveNothing)
{
    drawingRecorder rec;
    triMesh m = cubeOn(rec);
    // Flag 8 asks for colours but for no faces, wireframe or points, so there is nothing to build
    // a copy for.
    m.renderFlags = VYR::SYSTEM::flags<int>(8);
    EXPECT_FALSE(m.cache());
    triMesh empty(&rec);
    EXPECT_FALSE(empty.cache());
    // With no renderer there is nowhere to upload to, and discard() also reports failure.
    triMesh alone;
    alone.makeCube();
    EXPECT_FALSE(alone.cache());
    EXPECT_FALSE(alone.discard());

    m.renderFlags = VYR::SYSTEM::flags<int>(1);
    rec.failUploads = true;
    EXPECT_FALSE(m.cache());
    // The largest int is what getCachedShading() gives when there is no copy. It must come back
    // after a failed upload as well as after discard(), or a half-built copy would pass for a
    // usable one.
    EXPECT_EQ(m.getCachedShading(), 2147483647);
    EXPECT_FALSE(m.isCached());

    // The same mesh is cached again, which shows that a failed attempt does not block a later one.
    rec.failUploads = false;
    ASSERT_TRUE(m.cache());
    rec.calls.clear();
    EXPECT_TRUE(m.discard());
    EXPECT_EQ(m.getCachedShading(), 2147483647);
    // The whole log is compared here, unfiltered. Three buffers are handed over although flag 1
    // without colours uploads just positions and normals.
    EXPECT_EQ(rec.calls,
        (std::vector<std::string>{
            "discard declaration", "discard buffer", "discard buffer", "discard buffer", "discard indices"}));
}

TEST(triMeshDrawing, renderDrawsFacesThenWireframeThenPointsBetweenItsStates)
{
    drawingRecorder rec;
    VYR::RENDERING::renderingContext context(&rec, nullptr);
    triMesh m = cubeOn(rec);
    m.renderFlags = VYR::SYSTEM::flags<int>(1 | 2 | 4);
    // Counts how often the mesh passes rendering on to its child.
    struct probe : VYR::SG::node {
        void render(VYR::RENDERING::renderingContext*) override { ++calls; }
        int calls = 0;
    } child;
    child.connect(&m, true);
    rec.calls.clear();
    // Nothing was cached beforehand, so render() makes the copy itself. The filter below leaves
    // those uploads out.
    m.render(&context);
    EXPECT_EQ(child.calls, 1);
    // Each pass sets its states, draws and puts them back, so colorMaterial and material appear in
    // pairs around every draw. The points use draw() over the 8 shared vertices rather than the 36
    // indices.
    const std::vector<std::string> expected = {"alpha", "blend off", "cull", "pointSize",
        // faces
        "colorMaterial", "material", "bind declaration", "bind position", "bind normal", "drawIndexed 3 8 36",
        "colorMaterial", "material",
        // wireframe
        "wireframe", "colorMaterial", "material", "bind declaration", "bind position", "bind normal",
        "drawIndexed 3 8 36", "wireframe", "colorMaterial", "material",
        // points
        "wireframe", "colorMaterial", "material", "bind declaration", "bind position", "bind normal", "draw 0 0 8",
        "wireframe", "colorMaterial", "material",
        // the mesh's own states popped
        "alpha", "blend off", "cull", "pointSize"};
    EXPECT_EQ(
        rec.only({"alpha", "blend", "cull", "pointSize", "colorMaterial", "material", "wireframe", "bind", "draw"}),
        expected);

    // Points alone in flat mode: every corner.
    m.renderFlags = VYR::SYSTEM::flags<int>(4);
    // The smooth copy no longer fits this mode, so render() rebuilds it and the point count goes
    // from 8 to 36.
    m.surfaceDisplayMode = 0;
    rec.calls.clear();
    m.render(&context);
    EXPECT_EQ(rec.only({"draw"}), std::vector<std::string>{"draw 0 0 36"});

    // Flags 0: nothing drawn, children still rendered.
    m.renderFlags = VYR::SYSTEM::flags<int>(0);
    rec.calls.clear();
    m.render(&context);
    EXPECT_TRUE(rec.only({"draw", "upload"}).empty());
    // One call for each of the three renders, the one with flags 0 included.
    EXPECT_EQ(child.calls, 3);
}

TEST(triMeshDrawing, drawingShowsTheLastUploadUntilTheCopyIsRebuilt)
{
    // Faces and a vertex added after the upload: the draw stays within what
    // the buffers hold (in flat mode more corners would read past them).
    const struct {
        unsigned long shading;
        const char *before, *after;
    } rows[] = {{0, "draw 3 0 36", "draw 3 0 39"}, {1, "drawIndexed 3 8 36", "drawIndexed 3 9 39"}};
    for (const auto& r : rows) {
        drawingRecorder rec;
        VYR::RENDERING::renderingContext context(&rec, nullptr);
        triMesh m = cubeOn(rec);
        m.surfaceDisplayMode = r.shading;
        m.render(&context);
        // The mesh now has 13 faces and 9 vertices, so a rebuilt copy holds 39 corners or indices,
        // while the old one still holds 36. Adding geometry does not by itself make render()
        // upload again.
        m.addTriFace(0, 1, m.addVertex(9, 9, 9));
        rec.calls.clear();
        m.render(&context);
        EXPECT_EQ(rec.only({"draw"}), std::vector<std::string>{r.before}) << r.shading;
        // Dropping the copy forces the next render() to upload; the normals are recomputed first
        // so that they cover the new vertex and face.
        m.discard();
        m.computeVertexFaceNormalizedNormals(true);
        rec.calls.clear();
        m.render(&context);
        EXPECT_EQ(rec.only({"draw"}), std::vector<std::string>{r.after}) << r.shading;
    }
}

TEST(triMeshDrawing, theWireframeMaterialTakesTheWireColour)
{
    // The material in force while the wire draws, and while the points do.
    struct spy : drawingRecorder {
        VYR::RENDERING::renderingContext* ctx = nullptr;
        // Taken as clones during the draw, because the material is put back once the pass ends.
        VYR::RENDERING::RENDERSTATE::materialstate seen, seenByPoints;
        bool setIndexBuffer(const indexBuffer* b, DRAW_MODE mode, unsigned v, unsigned i) override
        {
            ctx->getRenderStateStack()->getCurrentMaterialState().clone(&seen);
            return drawingRecorder::setIndexBuffer(b, mode, v, i);
        }
        bool draw(DRAW_MODE mode, unsigned first, unsigned count) override
        {
            ctx->getRenderStateStack()->getCurrentMaterialState().clone(&seenByPoints);
            return drawingRecorder::draw(mode, first, count);
        }
    } s;
    VYR::RENDERING::renderingContext spyContext(&s, nullptr);
    // The context needs the renderer and the spy needs the context, so the pointer is filled in
    // afterwards. It must be set before the first draw, since both overrides follow it unchecked.
    s.ctx = &spyContext;
    triMesh w(&s);
    w.makeCube();
    // With flag 1 left out, the wire is the one indexed draw and the points are the one plain
    // draw, so each pass fills its own snapshot.
    w.renderFlags = VYR::SYSTEM::flags<int>(2 | 4);
    w.edgeColor = VYR::CORE::color(1, 2, 3, 4);
    w.pointColor = VYR::CORE::color(5, 6, 7, 8);
    w.render(&spyContext);
    // The diffuse colour follows edgeColor or pointColor with its alpha. For the wire, ambient
    // stays at 50 whatever the edge colour is, and emissive and specular are zero.
    const VYR::CORE::color none(0, 0, 0, 0), ambient(50, 50, 50, 50), wire(1, 2, 3, 4), points(5, 6, 7, 8);
    for (const auto* c : {&s.seen.frontDiffuse, &s.seen.backDiffuse})
        EXPECT_EQ(c->cV(), wire);
    for (const auto* c : {&s.seenByPoints.frontDiffuse, &s.seenByPoints.backDiffuse})
        EXPECT_EQ(c->cV(), points);
    for (const auto* c : {&s.seen.frontAmbient, &s.seen.backAmbient})
        EXPECT_EQ(c->cV(), ambient);
    for (const auto* c : {&s.seen.frontEmissive, &s.seen.backEmissive, &s.seen.frontSpecular, &s.seen.backSpecular})
        EXPECT_EQ(c->cV(), none);
}
