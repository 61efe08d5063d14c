// The registration core's scans: rigid objects that own a copy of a mesh in
// local coordinates and a matrix that places it in the world (p * xform, row
// vectors), and the scene that lists them with the global registration.
#pragma once

#include "engine/registration/hornMath.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class KDindtree;
class GlobalReg;

// An axis-aligned box that starts inverted (1e33 / -1e33).
struct ScanBounds {
    regPoint minCorner{1e33f, 1e33f, 1e33f};
    regPoint maxCorner{-1e33f, -1e33f, -1e33f};
    regPoint center{0.0f, 0.0f, 0.0f};
    int centerValid = 0;

    void add(const regPoint& p);
    const regPoint& getCenter();
    void reset() { *this = ScanBounds(); }
};

class TbObj {
public:
    virtual ~TbObj() = default;

    // The box of the eight local corners carried into the world.
    ScanBounds worldBounds() const;

    regMatrix xform;
    regPoint rotationCenter{0.0f, 0.0f, 0.0f};
    ScanBounds localBounds;
};

class RigidScan : public TbObj {
public:
    ~RigidScan() override = default;
    virtual unsigned pointCount() const { return 0; }
    virtual void randomSubset(std::vector<regPoint>& points, std::vector<regPoint>& normals, unsigned n);
    virtual void updateBounds() { }
    // hint, when given, is the scan's own note of where the last lookup of
    // a nearby query began (-1 for none); it speeds the lookup up and never
    // changes what it finds.
    virtual bool findClosestPoint(const regPoint& query, const regPoint& queryNormal, regPoint& point, regPoint& normal,
        float maxDistance, bool allowBorder, int* hint = nullptr);
    // Asks the cache for what a lookup with this hint reads: first (deep
    // false) where it starts, then (deep true) what that leads to.
    virtual void prefetchClosestPoint(int hint, bool deep) const { }

    std::string name;
    // Position in the alignment's list; orders scans wherever an order is needed.
    unsigned index = 0;
    std::vector<regPoint> icpPoints;
    std::vector<regPoint> icpNormals;
    // The sample indices in the order the pairing looks them up: along a
    // space-filling curve over their positions, so that one lookup walks the
    // part of the other scan's tree the one before left in the cache. Only
    // the speed depends on it; the pairs keep the sample order.
    std::vector<unsigned> icpVisitOrder;
    // Per sample, the lookup hint in icpHintTarget, the scan its samples
    // were last matched in.
    std::vector<int> icpHints;
    const RigidScan* icpHintTarget = nullptr;
};

// Orders scans by their index in the alignment.
struct scanOrder {
    bool operator()(const RigidScan* a, const RigidScan* b) const
    {
        return a->index != b->index ? a->index < b->index : a < b;
    }
};

class Mesh {
public:
    virtual ~Mesh() = default;

    std::vector<std::array<unsigned char, 4>> colors;
    std::vector<regPoint> vertices;
    std::vector<regPoint> normals;
    std::vector<char> borderFlags;
    std::vector<unsigned int> triangleIndices;
    int faceCount = 0;
    ScanBounds bounds;
    regPoint center{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
};

class GenericScan : public RigidScan {
public:
    GenericScan() = default;
    ~GenericScan() override;
    GenericScan(const GenericScan&) = delete;
    GenericScan& operator=(const GenericScan&) = delete;

    unsigned pointCount() const override;
    void randomSubset(std::vector<regPoint>& points, std::vector<regPoint>& normals, unsigned n) override;
    void updateBounds() override;
    bool findClosestPoint(const regPoint& query, const regPoint& queryNormal, regPoint& point, regPoint& normal,
        float maxDistance, bool allowBorder, int* hint = nullptr) override;
    void prefetchClosestPoint(int hint, bool deep) const override;
    void buildKdTree();

    Mesh* mesh = nullptr;
    KDindtree* kdTree = nullptr;
};

void computeBorderFlags(Mesh& mesh);
void ensureBorderFlags(Mesh& mesh);
void releaseScanData(GenericScan& scan);

// The runtime generator reseeded with the clock's seconds, and a uniform
// draw in [0, 1].
void seedRandomFromClock();
int64_t clockSeconds();
double randomUnit();

class DisplayableMesh {
public:
    DisplayableMesh(RigidScan* s, const char* n) : scan(s) { setName(n); }
    virtual ~DisplayableMesh() = default;
    virtual void setName(const char* n) { name = n ? n : ""; }
    const std::string& getName() const { return name; }
    RigidScan* getScan() const { return scan; }

protected:
    RigidScan* scan;
    std::string name;
};

class DisplayableRealMesh : public DisplayableMesh {
public:
    DisplayableRealMesh(RigidScan* s, const char* n = nullptr) : DisplayableMesh(s, n ? n : s->name.c_str()) { }
};

// True when a's name sorts strictly before b's in natural order.
bool lessByName(const DisplayableRealMesh* a, const DisplayableRealMesh* b);

// The registration scene: its scans' handles, kept sorted by name, their world bounds and the
// global registration of their links.
class world {
public:
    world();
    virtual ~world();
    world(const world&) = delete;
    world& operator=(const world&) = delete;

    void addDisplayableMesh(const char* name, RigidScan* scan);
    void recomputeBounds();

    ScanBounds bounds;
    std::vector<DisplayableRealMesh*> meshes;
    GlobalReg* globalReg = nullptr;
};
