// A move-and-turn gizmo over a metric reference grid: an invisible
// reference cube ("PLANE_MANIP_SHAPE") whose vertex mean is the centre, a
// grey centre sphere, three blue rotation circles, six yellow translation
// arrows (all pickable), three transparent planes that are kept in step but
// neither drawn nor pickable, and a referenceGrid drawn under manipMatrix.
// Circle drags rotate and arrow drags translate exactly as on the standard
// manipulator, composed into manipMatrix; there is no hover, and picking
// changes no handle flag.
#pragma once

#include "engine/manipulators/axisManipulatorBase.h"
#include "engine/rendering/vertexBuffer.h"
#include "engine/rendering/vertexDeclaration.h"

namespace VYR::RENDERING {
class renderer;
}

namespace VYR::MESH::EDITING::MANIPULATOR {

// A 20 × 20 unit grid in the XY plane around the origin with 0.2 unit
// subdivisions (dark lines every unit, light ones between) and the positive
// axes in red, green and blue, 20 long; 410 vertices drawn as a line list,
// unlit. Built on the first draw; never picked.
class referenceGrid : public manipulatorWidget {
public:
    static constexpr int VERTEX_COUNT = 410;

    referenceGrid() = default;
    // Hands the GPU buffers to the renderer that drew the grid.
    ~referenceGrid() override;
    void render(RENDERING::renderingContext* ctx) override;
    void intersectRay(MATH::ray3<float>&, std::vector<hitPoint>&) override { }

    // The grid's segments, two entries per segment, in drawing order.
    static void buildLines(std::vector<point3f>& positions, std::vector<CORE::color>& colours);

    RENDERING::vertexDeclaration declaration;
    RENDERING::vertexBuffer vertexBuffer;
    bool built = false;
    int vertexCount = 0;

private:
    RENDERING::renderer* drawnBy = nullptr;
};

class planeManipulator : public axisManipulatorBase {
public:
    planeManipulator();
    // Also deletes the grid.
    ~planeManipulator() override;

    std::string getManipType() override { return "PLANE_MANIPULATOR"; }
    // Captures the view (also while hidden), then draws the cube, the
    // sphere, the arrows, the circles and the grid (under manipMatrix).
    void render(RENDERING::renderingContext* ctx) override;
    void onRightMouseButtonDragLeave(int, int, ray&) override { picking = false; }
    void planeManipulatorMouseDown(int x, int y, const ray& r);
    void planeManipulatorMouseMotion(int x, int y, const ray& r);
    void planeManipulatorMouseUp(int, int, const ray&) { picking = false; }
    // Uniform scale by the largest component about the centre, composed into
    // manipMatrix (notified). The arrows move to the centre; their
    // defaultExtent is scaled silently, so their drawn sizes stay.
    void scale(const point3f& s) override;

    referenceGrid* grid = nullptr;
};

} // namespace VYR::MESH::EDITING::MANIPULATOR
