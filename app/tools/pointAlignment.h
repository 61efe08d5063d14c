// The computations of the 1-2-3 alignment tool, apart from its windows: the
// sixteen numbered point entries of one pane, the rigid match of the
// fixed and moving point lists, and fine alignment by iterative closest
// point of the two meshes. Positions are model coordinates (millimetres);
// matrices transform row vectors (p' = p * M), as the renderer's.
#pragma once

#include "engine/math/matrix4.h"
#include "engine/math/point3.h"

#include <array>
#include <string>
#include <vector>

namespace VYR::MESH::POSTPROCESSING {
class triMesh;
}

namespace pointAlignment {

using point3f = VYR::MATH::point3<float>;
using matrix4f = VYR::MATH::matrix4<float>;

// Entries per pane; a pick within CLEAR_DISTANCE of a set point clears it.
constexpr unsigned ENTRY_COUNT = 16;
constexpr float CLEAR_DISTANCE = 1.0f;

// The numbered entries of one pane. An entry is unset while all three of
// its coordinates are the largest float.
class pointEntries {
public:
    enum PICK_RESULT : int { CLEARED = 0, PLACED = 1 };

    pointEntries() { clearAll(); }

    bool isSet(unsigned i) const;
    const point3f& position(unsigned i) const { return positions[i]; }
    void clear(unsigned i);
    void clearAll();
    // One pick on the pane's model at hit: the nearest set point (the lower
    // entry on a tie) within CLEAR_DISTANCE is cleared; else hit goes into
    // the first unset entry (and overwriting restarts at entry 0), or,
    // with all entries set, replaces the entry at the overwrite index,
    // which then advances modulo 16. entry: the entry changed.
    PICK_RESULT pick(const point3f& hit, unsigned& entry);
    // The set positions in entry order.
    std::vector<point3f> setPoints() const;
    unsigned setCount() const;
    unsigned nextOverwrite() const { return overwrite; }

private:
    std::array<point3f, ENTRY_COUNT> positions;
    unsigned overwrite = 0;
};

// With equally many fixed and moving points, at least three, match becomes
// the least-squares rigid transform carrying the k-th moving point onto the
// k-th fixed point, and the answer is true; otherwise match stays.
bool computeMatch(const std::vector<point3f>& fixed, const std::vector<point3f>& moving, matrix4f& match);

// The settings of one fine alignment.
struct fineAlignSettings {
    int sampleCount = 20000;
    // The first pairing radius and the error to beat, millimetres.
    float errorBound = 1.0f;
    int iterations = 16;
    int rejectPercent = 3;
    int minOverlapPercent = 8;
};

// Refines start (moving onto fixed) by the registration's best alignment,
// without a global pass, on the two meshes as given (their own transforms
// are overwritten: hand in copies that nothing else reads). result: the
// refined pose, or start when the alignment fails. error: the mean error
// of the last accepted run (the largest float when none was). True on
// success. Thread-safe as long as the meshes are the caller's own.
bool fineAlign(VYR::MESH::POSTPROCESSING::triMesh& fixed, VYR::MESH::POSTPROCESSING::triMesh& moving,
    const matrix4f& start, const fineAlignSettings& settings, matrix4f& result, float& error);

// The console line of a finished fine alignment: the sample count, three
// blanks, the error bound, six blanks, the error.
std::string fineAlignLine(int sampleCount, float errorBound, float error);

} // namespace pointAlignment
