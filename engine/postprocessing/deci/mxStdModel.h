// The triangle model of the quadric simplifier. MxBlockModel holds vertex
// positions and faces (and optional normal, colour and texture-coordinate
// blocks); MxStdModel adds a 4-byte record per element, the face list of
// every vertex and the topological operations a contraction needs.
// Element indices stay stable while simplifying: contractions only flip
// valid flags, compactVertices is the only renumbering, and faces are never
// renumbered.
#pragma once

#include "engine/math/point3.h"
#include "engine/postprocessing/deci/mxBulkArray.h"
#include "engine/postprocessing/deci/mxListArena.h"
#include "engine/postprocessing/deci/mxMath.h"

#include <array>
#include <cstdint>
#include <vector>

namespace VYR::MESH::POSTPROCESSING::DECI {

using MxVertexID = unsigned;
using MxFaceID = unsigned;
using MxFaceList = std::vector<MxFaceID>;
using MxVertexList = std::vector<MxVertexID>;

enum MxBinding : unsigned char { MX_UNBOUND = 0, MX_PERFACE = 1, MX_PERVERTEX = 2 };

struct MxFace {
    MxVertexID v[3];
    MxVertexID& operator[](int i) { return v[i]; }
    MxVertexID operator[](int i) const { return v[i]; }
    // The corner holding vertex i, or -1.
    int find(MxVertexID i) const { return v[0] == i ? 0 : v[1] == i ? 1 : v[2] == i ? 2 : -1; }
    // Replaces the first corner equal to from; the corner or -1.
    int remap(MxVertexID from, MxVertexID to)
    {
        const int k = find(from);
        if (k >= 0)
            v[k] = to;
        return k;
    }
};

// A unit normal stored in three signed 16-bit components: c becomes
// floor(min(c, 1) · 32767 + 0.5).
struct MxNormal {
    std::int16_t n[3] = {0, 0, 0};
    static std::int16_t quantize(double c);
    MxNormal() = default;
    MxNormal(double x, double y, double z) : n{quantize(x), quantize(y), quantize(z)} { }
};

struct MxColor {
    unsigned char rgba[4] = {0, 0, 0, 255};
};
struct MxTexCoord {
    float uv[2] = {0, 0};
};

class MxBlockModel {
public:
    MxBlockModel();
    MxBlockModel(const MxBlockModel&) = delete;
    MxBlockModel& operator=(const MxBlockModel&) = delete;
    virtual MxVertexID storeVertex(float x, float y, float z);
    virtual void vertexStored(MxVertexID) { }
    virtual void vertexReleased(MxVertexID) { }
    virtual MxFaceID storeFace(MxVertexID a, MxVertexID b, MxVertexID c);
    virtual void faceStored(MxFaceID) { }
    virtual void faceReleased(MxFaceID) { }
    virtual ~MxBlockModel() = default;

    MxVertexID addVertex(float x, float y, float z);
    MxFaceID addFace(MxVertexID a, MxVertexID b, MxVertexID c);
    // Room for nv vertices and nf faces, so that filling a large model does
    // not grow its blocks step by step.
    virtual void reserve(unsigned nv, unsigned nf);
    // The last vertex (and its per-vertex block entries) moves into slot v.
    void removeVertex(MxVertexID v);

    unsigned vertCount() const { return unsigned(vertices.size()); }
    unsigned faceCount() const { return unsigned(faces.size()); }
    MATH::point3<float>& vertex(MxVertexID v) { return vertices[v]; }
    const MATH::point3<float>& vertex(MxVertexID v) const { return vertices[v]; }
    MxFace& face(MxFaceID f) { return faces[f]; }
    const MxFace& face(MxFaceID f) const { return faces[f]; }
    Vec3 position(MxVertexID v) const { return {vertices[v].x, vertices[v].y, vertices[v].z}; }

    // Bindings: 0 unbound, 1 per face, 2 per vertex, gated by the mask
    // (bits 0-1 normals, 2-3 colours, 4-5 texture coordinates). Binding a
    // block sizes it to its elements (zero entries).
    unsigned char normalBinding() const { return (normalBind & bindingMask) & 3; }
    unsigned char colorBinding() const { return (colorBind & (bindingMask >> 2)) & 3; }
    unsigned char texcoordBinding() const { return (texBind & (bindingMask >> 4)) & 3; }
    void normalBinding(unsigned char b);
    void colorBinding(unsigned char b);
    void texcoordBinding(unsigned char b);
    int bindingMask = 63;

    std::vector<MxNormal> normals;
    std::vector<MxColor> colors;
    std::vector<MxTexCoord> texcoords;

    // Face measures.
    Vec3 rawFaceNormal(MxFaceID f) const;
    Vec3 faceNormal(MxFaceID f) const;
    double faceArea(MxFaceID f) const;
    double cornerAngle(MxFaceID f, int k) const;
    // Unit normal n and d = −n·p0 (n·p + d = 0); the raw form keeps the
    // unnormalised normal.
    void facePlane(MxFaceID f, Vec3& n, double& d) const;
    void rawFacePlane(MxFaceID f, Vec3& n, double& d) const;

protected:
    MxArray<MATH::point3<float>> vertices;
    MxArray<MxFace> faces;
    unsigned char normalBind = MX_UNBOUND, colorBind = MX_UNBOUND, texBind = MX_UNBOUND;
};

// The record of a pair contraction: v1 keeps, v2 goes; faces [0, pivot) of
// deltaFaces are v1's reshaped faces, [pivot, end) v2's.
struct MxPairContraction {
    MxVertexID v1 = 0, v2 = 0;
    double dv1[3] = {0, 0, 0}, dv2[3] = {0, 0, 0};
    unsigned deltaPivot = 0;
    MxFaceList deltaFaces;
    MxFaceList deadFaces;
};

class MxStdModel : public MxBlockModel {
public:
    struct record {
        unsigned char mark = 0;
        unsigned char flags = 1;
        unsigned char mark2 = 0;
        unsigned char user = 0;
    };
    static constexpr unsigned char FLAG_VALID = 1;

    MxStdModel() = default;
    ~MxStdModel() override = default;

    MxVertexID storeVertex(float x, float y, float z) override;
    void vertexReleased(MxVertexID v) override;
    MxFaceID storeFace(MxVertexID a, MxVertexID b, MxVertexID c) override;
    void faceStored(MxFaceID f) override;
    void faceReleased(MxFaceID f) override;
    void reserve(unsigned nv, unsigned nf) override;

    bool vertexIsValid(MxVertexID v) const { return vRecords[v].flags & FLAG_VALID; }
    bool faceIsValid(MxFaceID f) const { return fRecords[f].flags & FLAG_VALID; }
    void vertexMarkValid(MxVertexID v) { vRecords[v].flags |= FLAG_VALID; }
    void vertexMarkInvalid(MxVertexID v) { vRecords[v].flags &= ~FLAG_VALID; }
    void faceMarkValid(MxFaceID f) { fRecords[f].flags |= FLAG_VALID; }
    void faceMarkInvalid(MxFaceID f) { fRecords[f].flags &= ~FLAG_VALID; }
    unsigned char& vmark(MxVertexID v) { return vRecords[v].mark; }
    unsigned char& fmark(MxFaceID f) { return fRecords[f].mark; }
    unsigned char& fmark2(MxFaceID f) { return fRecords[f].mark2; }
    // The spare flag byte (the simplifier keeps its border marks there).
    unsigned char& vuser(MxVertexID v) { return vRecords[v].user; }

    // The faces around v; valid until the next topological edit.
    MxIdSpan neighbors(MxVertexID v) const { return faceLists.list(v); }

    // --- topology ---------------------------------------------------------------------------------
    template <class L> void clearFaceCornerMarks(const L& list)
    {
        for (const MxFaceID f : list)
            for (int k = 0; k < 3; ++k)
                vRecords[faces[f][k]].mark = 0;
    }
    // The distinct neighbours of v in order of first appearance.
    void vertexStar(MxVertexID v, MxVertexList& out);
    void markFaces(MxVertexID v, unsigned char value);
    void bumpFaceMarks(MxVertexID v);
    void collectUnmarkedFaces(MxVertexID v, MxFaceList& out);
    // The faces holding both vertices.
    void edgeFaces(MxVertexID v1, MxVertexID v2, MxFaceList& out);
    void partitionMarkedFaces(MxVertexID v, MxFaceList& low, MxFaceList& high);
    void killFace(MxFaceID f);
    void computeContraction(MxVertexID v1, MxVertexID v2, const float* target, MxPairContraction& record);
    void applyContraction(const MxPairContraction& record);
    // The three-vertex contraction: v1 and v2 into v0 at target.
    void contractTriangle(MxVertexID v0, MxVertexID v1, MxVertexID v2, const float* target, MxFaceList& changed);
    void remapVertex(MxVertexID from, MxVertexID to);
    void compactVertices();

private:
    void recomputeFaceNormal(MxFaceID f);

    MxArray<record> vRecords;
    MxArray<record> fRecords;
    MxListArena faceLists;
};

} // namespace VYR::MESH::POSTPROCESSING::DECI
