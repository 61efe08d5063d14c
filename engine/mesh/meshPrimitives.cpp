// The ready-made shapes of the renderable mesh. Each writes only the
// components its mesh declares: the containers refuse the others and the
// face container drops their indices.
#include "engine/mesh/mesh.h"

#include "engine/math/mathBase.h"

#include <cmath>

namespace VYR::MESH {

using VC = VYR::RENDERING::vertexDeclaration::VERTEX_COMPONENTS;

namespace {

// Every component a face carries indices for, colour last.
constexpr unsigned nonColour[] = {VC::VC_POS2F, VC::VC_POS3F, VC::VC_POS4F, VC::VC_NOR3F, VC::VC_TAN3F, VC::VC_BIN3F};

// Box faces: position and texture indices of the 12 triangles.
constexpr unsigned boxPositions[12][3] = {{4, 5, 7}, {6, 4, 7}, {0, 2, 3}, {1, 0, 3}, {2, 6, 7}, {3, 2, 7}, {0, 1, 5},
    {4, 0, 5}, {1, 3, 7}, {5, 1, 7}, {0, 4, 6}, {2, 0, 6}};
constexpr unsigned boxTextures[12][3] = {{0, 1, 2}, {3, 0, 2}, {1, 2, 3}, {0, 1, 3}, {3, 0, 1}, {2, 3, 1}, {2, 3, 0},
    {1, 2, 0}, {1, 2, 3}, {0, 1, 3}, {0, 1, 2}, {3, 0, 2}};
constexpr float boxUV[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};

} // namespace

namespace {

// The declared texture component of each set (VC_NONE when absent).
void textureComponents(const VYR::RENDERING::vertexDeclaration& d, unsigned out[5])
{
    out[0] = d.whichVertexComponentTC0();
    out[1] = d.whichVertexComponentTC1();
    out[2] = d.whichVertexComponentTC2();
    out[3] = d.whichVertexComponentTC3();
    out[4] = d.whichVertexComponentTC4();
}

mesh::point3f corner(const mesh::point3f& a, const mesh::point3f& b, unsigned i)
{
    return {i & 1 ? b.x : a.x, (i >> 1) & 1 ? b.y : a.y, i > 3 ? b.z : a.z};
}

} // namespace

bool mesh::makeQuad(const point4f corners[4], const color* colours)
{
    if (!declaration.isValid())
        return false;
    clear();
    unsigned tc[5];
    textureComponents(declaration, tc);
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        vertexData.addPos(0, corners[i]);
        box.add(point3f(corners[i].x, corners[i].y, corners[i].z));
        vertexData.addNor3f(point3f(0, 0, 0));
        vertexData.addBin3f(point3f(0, 0, 0));
        vertexData.addTan3f(point3f(0, 0, 0));
        for (unsigned set : tc)
            vertexData.addTc(set, point4f(uv[i][0], uv[i][1], 1, 1));
        vertexData.addCol4b(colours ? colours[i] : color(255, 255, 255, 255));
    }
    faceData.addFace(2);
    for (unsigned component : nonColour) {
        faceData.set(0, component, 0, 2, 1);
        faceData.set(1, component, 0, 3, 2);
    }
    for (unsigned set : tc) {
        faceData.set(0, set, 0, 2, 1);
        faceData.set(1, set, 0, 3, 2);
    }
    faceData.set(0, VC::VC_COL4B, 0, 2, 1);
    faceData.set(1, VC::VC_COL4B, 0, 3, 2);
    computeFaceVertexNormal(true, false);
    return true;
}

bool mesh::makeCube(const point3f& a, const point3f& b, const color& c)
{
    if (!declaration.isValid())
        return false;
    clear();
    unsigned tc[5];
    textureComponents(declaration, tc);
    for (unsigned i = 0; i < 8; ++i) {
        const point3f p = corner(a, b, i);
        vertexData.addPos(0, point4f(p, 1));
        box.add(p);
    }
    for (int f = 0; f < 12; ++f) {
        vertexData.addTan3f(point3f(0, 0, 0));
        vertexData.addBin3f(point3f(0, 0, 0));
        vertexData.addNor3f(point3f(0, 0, 0));
    }
    for (const auto& uv : boxUV)
        for (unsigned set : tc)
            vertexData.addTc(set, point4f(uv[0], uv[1], 0, 0));
    vertexData.addCol4b(c);
    faceData.addFace(12);
    for (unsigned f = 0; f < 12; ++f) {
        for (unsigned component : {unsigned(VC::VC_POS2F), unsigned(VC::VC_POS3F), unsigned(VC::VC_POS4F)})
            faceData.set(f, component, boxPositions[f][0], boxPositions[f][1], boxPositions[f][2]);
        for (unsigned set : tc)
            faceData.set(f, set, boxTextures[f][0], boxTextures[f][1], boxTextures[f][2]);
        faceData.set(f, VC::VC_COL4B, 0, 0, 0);
    }
    if (declaration.isVertexComponent(VC::VC_NOR3F))
        for (unsigned f = 0; f < 12; ++f) {
            vertexData.getNor3f(f) = computeFaceNormal(f, true, true);
            faceData.set(f, VC::VC_NOR3F, f, f, f);
        }
    return true;
}

bool mesh::makeNormalMappedCube(const point3f& a, const point3f& b)
{
    setVertexDeclarationMaskComponent(VC::VC_POS3F | VC::VC_TC02F | VC::VC_TC13F | VC::VC_TC23F | VC::VC_TC33F);
    clear();
    point3f p[8];
    for (unsigned i = 0; i < 8; ++i) {
        p[i] = corner(a, b, i);
        vertexData.addPos3f(p[i]);
        box.add(p[i]);
    }
    for (const auto& uv : boxUV)
        vertexData.addTc02f(point2f(uv[0], uv[1]));
    faceData.addFace(12);
    for (unsigned f = 0; f < 12; ++f) {
        const unsigned* q = boxPositions[f];
        const unsigned* t = boxTextures[f];
        faceData.set(f, VC::VC_POS3F, q[0], q[1], q[2]);
        faceData.set(f, VC::VC_TC02F, t[0], t[1], t[2]);
        point3f tangent, binormal, normal;
        computeTBNMatrix(p[q[0]], p[q[1]], p[q[2]], point2f(boxUV[t[0]][0], boxUV[t[0]][1]),
            point2f(boxUV[t[1]][0], boxUV[t[1]][1]), point2f(boxUV[t[2]][0], boxUV[t[2]][1]), tangent, binormal,
            normal);
        vertexData.addTc13f(tangent);
        vertexData.addTc23f(binormal);
        vertexData.addTc33f(normal);
        for (unsigned component : {unsigned(VC::VC_TC13F), unsigned(VC::VC_TC23F), unsigned(VC::VC_TC33F)})
            faceData.set(f, component, f, f, f);
    }
    return true;
}

bool mesh::makeSkyPlane(unsigned char n, float innerRadius, float outerRadius, float su, float sv, const color& c)
{
    if (!declaration.isValid())
        return false;
    clear();
    if (n == 0)
        return false;
    unsigned tc[5];
    textureComponents(declaration, tc);
    const float size = 2.0f * std::sqrt(outerRadius * outerRadius - innerRadius * innerRadius);
    const float step = size / float(n);
    for (unsigned i = 0; i <= n; ++i)
        for (unsigned j = 0; j <= n; ++j) {
            const float x = -size / 2 + float(j) * step, z = -size / 2 + float(i) * step;
            const point3f p(x, -(x * x + z * z) / outerRadius, z);
            vertexData.addPos(0, point4f(p, 1));
            box.add(p);
            const point4f uv(su * (1.0f - float(i) / float(n)), sv * float(j) / float(n), 0, 0);
            for (unsigned set : tc)
                vertexData.addTc(set, uv);
            vertexData.addBin3f(point3f(0, 0, 0));
            vertexData.addNor3f(point3f(0, 0, 0));
            vertexData.addTan3f(point3f(0, 0, 0));
        }
    vertexData.addCol4b(c);
    faceData.addFace(2u * n * n);
    unsigned f = 0;
    for (unsigned i = 0; i < n; ++i)
        for (unsigned j = 0; j < n; ++j, f += 2) {
            const unsigned L = i * (n + 1u) + j;
            for (unsigned component : nonColour) {
                faceData.set(f, component, L, L + 1, L + n + 1);
                faceData.set(f + 1, component, L + 1, L + n + 2, L + n + 1);
            }
            for (unsigned set : tc) {
                faceData.set(f, set, L, L + 1, L + n + 1);
                faceData.set(f + 1, set, L + 1, L + n + 2, L + n + 1);
            }
            faceData.set(f, VC::VC_COL4B, 0, 0, 0);
            faceData.set(f + 1, VC::VC_COL4B, 0, 0, 0);
        }
    computeFaceVertexNormal(true, false);
    return true;
}

bool mesh::makeSkyDome(float R, float dTheta, float dPhi, float su, float sv, const color& c)
{
    if (!declaration.isValid())
        return false;
    clear();
    // The loops advance by the whole part of each step: below 1 they never end.
    if (!(dTheta >= 1.0f) || !(dPhi >= 1.0f))
        return false;
    unsigned tc[5];
    textureComponents(declaration, tc);
    const float pi = 4.0f * std::atan(1.0f);
    const float toRadians = pi / 180.0f;
    auto direction = [&](float phi, float theta) {
        phi *= toRadians;
        theta *= toRadians;
        return point3f(R * std::sin(phi) * std::cos(theta), R * std::cos(phi), R * std::sin(phi) * std::sin(theta));
    };
    const float phiStep = std::floor(dPhi), thetaStep = std::floor(dTheta);
    std::vector<point3f> positions;
    for (float phi = 0; phi <= 90.0f - dPhi; phi += phiStep)
        for (float theta = 0; theta <= 360.0f - dTheta; theta += thetaStep) {
            positions.push_back(direction(phi, theta));
            positions.push_back(direction(phi + dPhi, theta));
            positions.push_back(direction(phi, theta + dTheta));
            if (phi > -90.0f && phi < 90.0f)
                positions.push_back(direction(phi + dPhi, theta + dTheta));
        }
    // N comes from the list generated, whatever the steps.
    const std::size_t N = positions.size();
    std::vector<point2f> t(N);
    for (std::size_t i = 0; i < N; ++i) {
        point3f d = positions[i];
        d.normalize();
        t[i] = point2f(
            su * std::atan2(d.x, d.z) / (2.0f * pi) + 0.5f, sv * VYR::MATH::mathBase<float>::aSin(d.y) / pi + 0.5f);
    }
    // Seam repair: a texture coordinate that wraps around gets 1 added.
    auto repair = [&](float point2f::*axis, float limit) {
        for (std::size_t i = 0; i + 3 < N; ++i) {
            float& a = t[i].*axis;
            float& b = t[i + 1].*axis;
            float& d = t[i + 2].*axis;
            if (a - b > limit)
                b += 1;
            if (b - a > limit)
                a += 1;
            if (a - d > limit)
                d += 1;
            if (d - a > limit)
                a += 1;
            if (b - d > limit)
                d += 1;
            if (d - b > limit)
                b += 1;
        }
    };
    repair(&point2f::x, 0.9f);
    repair(&point2f::y, 0.8f);
    for (std::size_t i = 0; i < N; ++i) {
        vertexData.addPos(0, point4f(positions[i], 1));
        box.add(positions[i]);
        vertexData.addBin3f(point3f(0, 0, 0));
        vertexData.addNor3f(point3f(0, 0, 0));
        vertexData.addTan3f(point3f(0, 0, 0));
        for (unsigned set : tc)
            vertexData.addTc(set, point4f(t[i].x, t[i].y, 0, 0));
    }
    vertexData.addCol4b(c);
    if (N >= 3) {
        faceData.addFace(unsigned(N - 2));
        for (unsigned k = 0; k + 2 < N; ++k) {
            for (unsigned component : nonColour)
                faceData.set(k, component, k, k + 1, k + 2);
            for (unsigned set : tc)
                faceData.set(k, set, k, k + 1, k + 2);
            faceData.set(k, VC::VC_COL4B, 0, 0, 0);
        }
    }
    computeFaceVertexNormal(true, false);
    return true;
}

} // namespace VYR::MESH
