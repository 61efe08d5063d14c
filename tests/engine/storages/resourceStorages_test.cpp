#include "engine/core/fontStorage.h"
#include "engine/storages/meshStorage.h"
#include "engine/storages/particleSystemStorage.h"
#include "engine/rendering/renderTargetStorage.h"
#include "engine/rendering/textureStorage.h"
#include "engine/windows/winMain.h"
#include "tests/engine/system/consoleCapture.h"

#include <gtest/gtest.h>

#include <string>

using namespace VYR::CORE;
using VC = VYR::RENDERING::vertexDeclaration::VERTEX_COMPONENTS;

namespace {

// Stands in for the GUI's font: created by face, size and style; a face
// named "missing" cannot be made.
class fakeFont : public resourceBase {
public:
    explicit fakeFont(VYR::RENDERING::renderer* r) : resourceBase(r) { ++made; }
    bool createFont(const std::string& f, int s, bool b, bool i)
    {
        face = f, size = s, bold = b, italic = i;
        return f != "missing";
    }
    const std::string& getFontName() const { return face; }
    int getFontSize() const { return size; }
    bool isBold() const { return bold; }
    bool isItalic() const { return italic; }
    std::string face;
    int size = 0;
    bool bold = false, italic = false;
    static inline int made = 0;
};

// Stands in for the scene's particle system: refuses zero particles.
class fakeParticles : public resourceBase {
public:
    explicit fakeParticles(VYR::SYSTEM::winBase* w) : resourceBase(nullptr), window(w) { ++made; }
    bool createParticleSystem(unsigned count, const VYR::MATH::point3<float>&, const VYR::MATH::point3<float>&,
        unsigned, unsigned, const color&, const color&, float, float)
    {
        particles = count;
        return count > 0;
    }
    VYR::SYSTEM::winBase* window;
    unsigned particles = 0;
    static inline int made = 0;
};

TEST(fontStorage, reusesAFontWhateverIdIsAsked)
{
    fontStorageOf<fakeFont> fonts(nullptr);
    fakeFont::made = 0;
    EXPECT_EQ(fonts.addFont("ID_FONT1", "Arial", 8, false, false), "ID_FONT1");
    EXPECT_EQ(fonts.addFont("SECOND", "Arial", 8, false, false), "ID_FONT1");
    EXPECT_FALSE(fonts.isValid("SECOND"));
    EXPECT_EQ(fonts.addFont("ID_FONT1", "Arial", 9, false, false), "");
    EXPECT_EQ(fonts.addFont("", "Arial", 9, false, false), "");
    EXPECT_EQ(fonts.addFont("X", "missing", 9, false, false), "");
    EXPECT_FALSE(fonts.isValid("X"));
    EXPECT_EQ(fonts.addFont("BOLD", "Arial", 8, true, false), "BOLD");
    EXPECT_EQ(fonts.addFont("ITALIC", "Arial", 8, false, true), "ITALIC"); // the style decides too
    EXPECT_EQ(fonts.addFont("BOTH", "Arial", 8, true, true), "BOTH");
    EXPECT_EQ(fonts.addFont("LOWER", "arial", 8, false, false), "LOWER"); // faces compare exactly
    // Generated ids: two sizes give two ids; the first font again gives its id.
    const std::string a = fonts.addFont("Comic Sans MS", 10, false, true);
    const std::string b = fonts.addFont("Comic Sans MS", 11, false, true);
    EXPECT_EQ(a.rfind("RESOURCE", 0), 0u);
    EXPECT_EQ(b.rfind("RESOURCE", 0), 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(fonts.addFont("Comic Sans MS", 10, false, true), a);
    EXPECT_EQ(fonts.getEntryCount(), 7);
    EXPECT_EQ(fakeFont::made, 8); // "missing" was made once and dropped
}

TEST(meshStorage, shapesAreRegisteredOnceAndModelFilesRefused)
{
    meshStorage meshes(nullptr);
    const VYR::MATH::point4<float> corners[4] = {{-1, 1, 0, 1}, {-1, -1, 0, 1}, {1, -1, 0, 1}, {1, 1, 0, 1}};
    EXPECT_TRUE(meshes.loadQuad(VC::VC_POS3F | VC::VC_TC02F, "bk", corners, nullptr));
    EXPECT_FALSE(meshes.loadQuad(VC::VC_POS3F, "bk", corners, nullptr));
    EXPECT_FALSE(meshes.loadBox3(VC::VC_POS3F, "bk", {0, 0, 0}, {1, 1, 1}, color()));
    EXPECT_FALSE(meshes.loadBox3(VC::VC_POS3F, "", {0, 0, 0}, {1, 1, 1}, color()));
    EXPECT_TRUE(meshes.loadBox3(VC::VC_POS3F | VC::VC_NOR3F, "box", {0, 0, 0}, {1, 2, 3}, color()));
    EXPECT_TRUE(meshes.loadNormalMappedBox3("mapped", {0, 0, 0}, {1, 1, 1}));
    EXPECT_TRUE(meshes.makeSkyPlane(VC::VC_POS3F | VC::VC_TC02F, "plane", 2, 0, 2, 0.5f, 3, color()));
    EXPECT_TRUE(meshes.makeSkyDome(VC::VC_POS3F | VC::VC_TC02F, "dome", 10, 90, 45, 2, 3, color()));
    // A refused shape still registers its (empty) mesh.
    EXPECT_TRUE(meshes.makeSkyPlane(VC::VC_POS3F, "flat", 0, 0, 2, 1, 1, color()));
    const auto* quad = meshes.getEntry("bk")->getSharedResource().get();
    EXPECT_EQ(quad->vertices().getPos3fSize(), 4u);
    EXPECT_EQ(meshes.getEntry("mapped")->getSharedResource()->getVertexDeclaration().getMaskComponent(), 0x3820800);
    EXPECT_EQ(meshes.getEntry("dome")->getSharedResource()->faces().fn(), 30u);
    EXPECT_EQ(meshes.getEntry("flat")->getSharedResource()->faces().fn(), 0u);

    // The shapes get the sizes and texture scales asked for. A 2 x 2 sky
    // plane under an outer radius of 2 is 4 wide, its corners 4 below the
    // centre (y = -(x² + z²) / 2); u runs from the u scale down to 0 across
    // the rows, v from 0 to the v scale along them.
    const auto& plane = meshes.getEntry("plane")->getSharedResource()->vertices();
    EXPECT_EQ(meshes.getEntry("plane")->getSharedResource()->faces().fn(), 8u);
    EXPECT_EQ(plane.getPos3f(0), (VYR::MATH::point3<float>(-2, -4, -2)));
    EXPECT_EQ(plane.getPos3f(1), (VYR::MATH::point3<float>(0, -2, -2)));
    EXPECT_EQ(plane.getTc02f(1), (VYR::MATH::point2<float>(0.5f, 1.5f)));
    EXPECT_EQ(plane.getTc02f(4), (VYR::MATH::point2<float>(0.25f, 1.5f)));
    // The dome starts at its top, then 45° of latitude down at longitude 0;
    // the top's v is half the v scale above 0.5.
    const auto& domeVertices = meshes.getEntry("dome")->getSharedResource()->vertices();
    EXPECT_NEAR(domeVertices.getPos3f(0).y, 10.0f, 1e-4f);
    EXPECT_NEAR(domeVertices.getPos3f(1).x, 7.0710678f, 1e-4f);
    EXPECT_NEAR(domeVertices.getPos3f(1).y, 7.0710678f, 1e-4f);
    EXPECT_NEAR(domeVertices.getPos3f(1).z, 0.0f, 1e-4f);
    EXPECT_NEAR(domeVertices.getTc02f(0).y, 2.0f, 1e-5f);
    // The box spans a..b with its normals pointing inwards.
    const auto& box = *meshes.getEntry("box")->getSharedResource();
    ASSERT_EQ(box.faces().fn(), 12u);
    for (unsigned f = 0; f < 12; ++f) {
        const auto p = box.vertices().getPos3f(box.faces().get(f, 0, VC::VC_POS3F));
        const auto n = box.vertices().getNor3f(box.faces().get(f, 0, VC::VC_NOR3F));
        EXPECT_GT((VYR::MATH::point3<float>(0.5f, 1, 1.5f) - p).dot(n), 0.0f) << "face " << f;
    }
    // The normal-mapped box over the unit cube: the two triangles of its side
    // z = 1 carry the tangent-frame normal (0, 0, -1).
    const auto& mapped = *meshes.getEntry("mapped")->getSharedResource();
    int top = 0;
    for (unsigned f = 0; f < mapped.faces().fn(); ++f) {
        bool onTop = true;
        for (unsigned k = 0; k < 3; ++k)
            onTop = onTop && mapped.vertices().getPos3f(mapped.faces().get(f, k, VC::VC_POS3F)).z == 1.0f;
        if (!onTop)
            continue;
        ++top;
        const auto n = mapped.vertices().getTc33f(mapped.faces().get(f, 0, VC::VC_TC33F));
        EXPECT_NEAR(n.x, 0.0f, 1e-6f) << "face " << f;
        EXPECT_NEAR(n.y, 0.0f, 1e-6f) << "face " << f;
        EXPECT_NEAR(n.z, -1.0f, 1e-6f) << "face " << f;
    }
    EXPECT_EQ(top, 2);

    // A copy keeps the vertices, faces and box; a taken or empty id is
    // refused and the mesh already there stays.
    EXPECT_TRUE(meshes.loadVYRMeshFromMesh(*quad, "copy"));
    const auto* copy = meshes.getEntry("copy")->getSharedResource().get();
    EXPECT_EQ(copy->vertices().getTc02fSize(), 4u);
    EXPECT_EQ(copy->faces().fn(), quad->faces().fn());
    EXPECT_GT(copy->faces().fn(), 0u);
    EXPECT_EQ(copy->bBox().minimum, (VYR::MATH::point3<float>(-1, -1, 0)));
    EXPECT_EQ(copy->bBox().maximum, (VYR::MATH::point3<float>(1, 1, 0)));
    const auto* dome = meshes.getEntry("dome")->getSharedResource().get();
    EXPECT_FALSE(meshes.loadVYRMeshFromMesh(*dome, "copy"));
    EXPECT_FALSE(meshes.loadVYRMeshFromMesh(*dome, ""));
    EXPECT_EQ(meshes.getEntry("copy")->getSharedResource().get(), copy);
    EXPECT_FALSE(meshes.loadVYRMeshFromMesh(VYR::MESH::mesh(nullptr), "empty"));

    VYR::TEST::consoleCapture console;
    const int before = meshes.getEntryCount();
    EXPECT_FALSE(meshes.loadPlyFromFile("a.ply", "ply", 0));
    EXPECT_FALSE(meshes.loadStlFromFile("a.stl", "stl", 0));
    EXPECT_FALSE(meshes.load3DSFromFile("a.3ds", "3ds"));
    EXPECT_FALSE(meshes.loadVYRMeshFromMemory("abc", 3, "memory"));
    EXPECT_FALSE(meshes.loadVYRMeshFromFile("none.vyr", "file"));
    EXPECT_FALSE(meshes.loadVYRMeshFromZipFile("pack.zip", "model.vyr", "zip"));
    EXPECT_NE(console.text.find("pack.zip:model.vyr"), std::string::npos) << console.text;
    // A taken id is refused before the file is looked at.
    EXPECT_FALSE(meshes.loadVYRMeshFromFile("taken.vyr", "bk"));
    EXPECT_EQ(console.text.find("taken.vyr"), std::string::npos) << console.text;
    EXPECT_EQ(meshes.getEntryCount(), before);
}

TEST(renderTargetStorage, createsItsTextureOrNothing)
{
    textureStorage textures(nullptr);
    renderTargetStorage targets(&textures);
    EXPECT_EQ(targets.getTextureStorage(), &textures);
    ASSERT_TRUE(targets.addRenderTargetOnTexture("RT", 64, 32, "RT_TEX", VYR::TEXTURE::FILTER_NEAREST, 1.0f));
    const auto* texture = textures.getEntry("RT_TEX")->getSharedResource().get();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getColorBits(), 32);
    EXPECT_EQ(texture->getWidth(), 64);
    EXPECT_EQ(textures.getEntry("RT_TEX")->getMemoryManagement(), SRS_DISCARD_UNUSED);
    // Its texture is marked as drawn into, so the renderer adjusts its
    // texture matrix when binding it.
    EXPECT_TRUE(texture->renderTargetTexture);
    auto* target
        = dynamic_cast<VYR::RENDERING::renderTargetOnTexture*>(targets.getEntry("RT")->getSharedResource().get());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getTextureId(), "RT_TEX");
    // A taken texture id or target id adds nothing to either storage.
    EXPECT_FALSE(targets.addRenderTargetOnTexture("RT2", 8, 8, "RT_TEX", VYR::TEXTURE::FILTER_NEAREST, 1.0f));
    EXPECT_FALSE(targets.isValid("RT2"));
    EXPECT_FALSE(targets.addRenderTargetOnTexture("RT", 8, 8, "OTHER", VYR::TEXTURE::FILTER_NEAREST, 1.0f));
    EXPECT_FALSE(textures.isValid("OTHER"));
    EXPECT_EQ(textures.getEntryCount(), 1);
    // Erasing the target keeps its texture.
    EXPECT_TRUE(targets.erase("RT"));
    EXPECT_TRUE(textures.isValid("RT_TEX"));
}

TEST(particleSystemStorage, registersOnlySystemsThatWereMade)
{
    particleSystemStorageOf<fakeParticles> systems(nullptr);
    const VYR::MATH::point3<float> v(0, 1, 0);
    EXPECT_TRUE(systems.addParticleSystem("smoke", 100, v, v, 1, 2, color(), color(), 1, 2));
    EXPECT_EQ(systems.getEntry("smoke")->getSharedResource()->particles, 100u);
    // A taken or empty id is refused before a system is made.
    fakeParticles::made = 0;
    EXPECT_FALSE(systems.addParticleSystem("smoke", 10, v, v, 1, 2, color(), color(), 1, 2));
    EXPECT_FALSE(systems.addParticleSystem("", 10, v, v, 1, 2, color(), color(), 1, 2));
    EXPECT_EQ(fakeParticles::made, 0);
    EXPECT_FALSE(systems.addParticleSystem("none", 0, v, v, 1, 2, color(), color(), 1, 2));
    EXPECT_EQ(systems.getEntryCount(), 1);
}

} // namespace
