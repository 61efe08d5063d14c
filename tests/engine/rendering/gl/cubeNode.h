// A scene node that draws a unit cube through a renderGL: for the display
// tests of the state and instance nodes.
#pragma once

#include "engine/rendering/gl/renderGL.h"
#include "engine/rendering/vertexBuffer.h"
#include "engine/scenegraph/node.h"

#include <GL/glew.h>

#include <vector>

namespace testing_support {

// A unit cube centred at the origin: 36 vertices with normals and texture
// coordinates, each face showing the whole texture with (0, 0) at its lower
// left corner as seen from outside.
struct cubeNode : VYR::SG::node {
    using renderGL = VYR::RENDERING::renderGL;
    using renderer = VYR::RENDERING::renderer;
    using renderingContext = VYR::RENDERING::renderingContext;
    using point3f = VYR::MATH::point3<float>;
    using VD = VYR::RENDERING::vertexDeclaration;
    explicit cubeNode(renderGL* r) : gl(r)
    {
        // Corners of each face seen from outside: lower left, lower right,
        // upper right, upper left; then the normal.
        struct face {
            point3f c[4];
            point3f n;
        };
        const face faces[6] = {
            {{{-.5f, -.5f, -.5f}, {.5f, -.5f, -.5f}, {.5f, .5f, -.5f}, {-.5f, .5f, -.5f}}, {0, 0, -1}},
            {{{.5f, -.5f, .5f}, {-.5f, -.5f, .5f}, {-.5f, .5f, .5f}, {.5f, .5f, .5f}}, {0, 0, 1}},
            {{{.5f, -.5f, -.5f}, {.5f, -.5f, .5f}, {.5f, .5f, .5f}, {.5f, .5f, -.5f}}, {1, 0, 0}},
            {{{-.5f, -.5f, .5f}, {-.5f, -.5f, -.5f}, {-.5f, .5f, -.5f}, {-.5f, .5f, .5f}}, {-1, 0, 0}},
            {{{-.5f, .5f, -.5f}, {.5f, .5f, -.5f}, {.5f, .5f, .5f}, {-.5f, .5f, .5f}}, {0, 1, 0}},
            {{{-.5f, -.5f, .5f}, {.5f, -.5f, .5f}, {.5f, -.5f, -.5f}, {-.5f, -.5f, -.5f}}, {0, -1, 0}},
        };
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const int corners[6] = {0, 1, 2, 0, 2, 3};
        for (const face& f : faces) {
            for (int i : corners) {
                positions.insert(positions.end(), {f.c[i].x, f.c[i].y, f.c[i].z});
                normals.insert(normals.end(), {f.n.x, f.n.y, f.n.z});
                coordinates.insert(coordinates.end(), {uv[i][0], uv[i][1]});
            }
        }
    }
    void render(renderingContext* context) override
    {
        gl->cacheVertexBufferElement(&vb, VD::VC_POS3F, positions.data(), 36);
        gl->cacheVertexBufferElement(&vb, VD::VC_NOR3F, normals.data(), 36);
        gl->cacheVertexBufferElement(&vb, VD::VC_TC02F, coordinates.data(), 36);
        drawn = gl->renderGeometry(&decl, &vb, renderer::DRAW_TRIANGLES, 0, 36);
        textured = glIsEnabled(GL_TEXTURE_2D) == GL_TRUE;
        gl->discardVertexBuffer(&vb);
        node::render(context);
    }

    renderGL* gl;
    VYR::RENDERING::vertexDeclaration decl{VD::VC_POS3F | VD::VC_NOR3F | VD::VC_TC02F};
    VYR::RENDERING::vertexBuffer vb{VD::VC_POS3F | VD::VC_NOR3F | VD::VC_TC02F};
    std::vector<float> positions, normals, coordinates;
    bool drawn = false;
    bool textured = false;
};

} // namespace testing_support
