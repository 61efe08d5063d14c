// Which vertex components a mesh has and where each is stored. Each
// component is one bit of VERTEX_COMPONENTS; a declaration hands out storage
// positions 0, 1, 2 ... in a fixed family order (colour, normal, tangent,
// binormal, texture sets 0 to 4, position), whatever the bit values. A family
// holds at most one size: one position, and per texture set one size.
#pragma once

#include <cstdint>
#include <map>

namespace VYR::RENDERING {

class vertexDeclaration {
public:
    enum VERTEX_COMPONENTS : std::uint32_t {
        VC_NONE = 0x200,
        VC_POS2F = 0x400,
        VC_POS3F = 0x800,
        VC_POS4F = 0x1000,
        VC_NOR3F = 0x2000,
        VC_TAN3F = 0x4000,
        VC_BIN3F = 0x8000,
        VC_COL4B = 0x10000,
        VC_TC02F = 0x20000,
        VC_TC12F = 0x40000,
        VC_TC22F = 0x80000,
        VC_TC32F = 0x100000,
        VC_TC42F = 0x200000,
        VC_TC03F = 0x400000,
        VC_TC13F = 0x800000,
        VC_TC23F = 0x1000000,
        VC_TC33F = 0x2000000,
        VC_TC43F = 0x4000000,
        VC_TC04F = 0x8000000,
        VC_TC14F = 0x10000000,
        VC_TC24F = 0x20000000,
        VC_TC34F = 0x40000000,
        VC_TC44F = 0x80000000u, // the sign bit of the 32-bit mask
    };
    static constexpr int componentKinds = 22;

    vertexDeclaration() = default;
    explicit vertexDeclaration(int mask);
    vertexDeclaration(const vertexDeclaration&) = default;
    vertexDeclaration& operator=(const vertexDeclaration&) = default;
    virtual ~vertexDeclaration() = default;

    // Gives every component bit of mask its position. Two sizes of one
    // family (two positions, or two sizes of one texture set) empty the
    // declaration, set the mask to 0 and return false. Bits that are no
    // component stay in the mask and get no position.
    bool setMaskComponent(int mask);
    void clear();

    int getMaskComponent() const { return componentMask; }
    unsigned size() const { return static_cast<unsigned>(componentPositions.size()); }
    bool isNull() const { return componentPositions.empty(); }
    // A position component is in the mask.
    bool isValid() const;
    // c is not VC_NONE and shares a bit with the mask.
    bool isVertexComponent(VERTEX_COMPONENTS c) const;
    // The component at storage position i, VC_NONE when there is none.
    VERTEX_COMPONENTS getVertexComponent(unsigned i) const;
    // The storage position of c, -1 when absent.
    int getVertexComponentPosition(VERTEX_COMPONENTS c) const;

    // The member of the family in the mask (2-, then 3-, then 4-float bit),
    // VC_NONE when none.
    VERTEX_COMPONENTS whichVertexComponentPOS() const;
    VERTEX_COMPONENTS whichVertexComponentTC0() const { return whichTextureSet(0); }
    VERTEX_COMPONENTS whichVertexComponentTC1() const { return whichTextureSet(1); }
    VERTEX_COMPONENTS whichVertexComponentTC2() const { return whichTextureSet(2); }
    VERTEX_COMPONENTS whichVertexComponentTC3() const { return whichTextureSet(3); }
    VERTEX_COMPONENTS whichVertexComponentTC4() const { return whichTextureSet(4); }

    // Value count and bytes per vertex of one component; (0, 0) for VC_NONE
    // and for anything that is not exactly one component bit.
    static void getComponentSize(VERTEX_COMPONENTS c, unsigned& values, unsigned& bytes);
    // The texture set (0 to 4) of a texture-coordinate component, else -1.
    static int textureSetOf(VERTEX_COMPONENTS c);

protected:
    // Dense index 0 to 21 in ascending bit order, -1 for anything else.
    static int toInt(VERTEX_COMPONENTS c);
    // Its inverse, for 0 to 21.
    static VERTEX_COMPONENTS toComp(int i) { return static_cast<VERTEX_COMPONENTS>(0x400u << i); }

private:
    VERTEX_COMPONENTS whichTextureSet(int set) const;
    bool has(std::uint32_t bit) const { return (static_cast<std::uint32_t>(componentMask) & bit) != 0; }

    std::map<VERTEX_COMPONENTS, int> componentPositions;
    int componentMask = 0;
};

} // namespace VYR::RENDERING
