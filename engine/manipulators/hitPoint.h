// One hit of a pick ray on a manipulator handle: the handle, the operation
// code it reports, a sub-index (the cube handles' own index, else 0) and the
// hit position in the space of the ray that was tested (manipulator space).
#pragma once

#include "engine/math/point3.h"

namespace VYR::SG {
class node;
}

namespace VYR::MESH::EDITING::MANIPULATOR {

class hitPoint {
public:
    // Leaves the members unset.
    hitPoint() = default;
    hitPoint(SG::node* node_, int operation_, const MATH::point3<float>& point_, int index_)
        : node(node_)
        , operation(operation_)
        , index(index_)
        , point(point_)
    {
    }
    hitPoint(const hitPoint&) = default;
    hitPoint& operator=(const hitPoint&) = default;

    SG::node* node; // not owned
    int operation;
    int index;
    MATH::point3<float> point;
};

} // namespace VYR::MESH::EDITING::MANIPULATOR
