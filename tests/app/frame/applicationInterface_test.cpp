/*
 * Checks how the application object fills its text tables and looks texts up, and how its apply
 * methods put configured materials and render states on a mesh. The translation tests write small
 * XML files to the temporary folder, load them into a language table and compare the table and the
 * console line; the constructor does such loading by itself from the config folder under the
 * program path. The look tests share the table lookCases, which pairs an apply call with the
 * outcome expected. Settings are reached through a pointer that the test sets, and the object has
 * to work without one.
 */
#include "app/frame/applicationInterface.h"

#include "app/frame/applicationSettings.h"
#include "engine/postprocessing/triMesh.h"
#include "tests/engine/system/consoleCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using VYR::CORE::color;
using VYR::MESH::meshInterface;
using VYR::RENDERING::RENDERSTATE::colorMaterialstate;
using VYR::RENDERING::RENDERSTATE::materialstate;

namespace {

// Binary mode keeps line ends and single bytes such as \xE9 exactly as given. The stream is a
// temporary, so the file is written out and closed before the path is returned. A file of the same
// name is overwritten.
fs::path writeFile(const char* name, const std::string& text)
{
    const fs::path path = fs::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(applicationTranslations, childNIsTextNWhateverItsName)
{
    applicationInterface app("", "Plenvue", fs::temp_directory_path().string() + "/");
    const fs::path path = writeFile("texts.xml",
        "<?xml version=\"1.0\" encoding=\"windows-1252\" ?>\r\n<!--texts-->\r\n"
        "<Translations><a v=\"Open\" /><b /><c v=\"Caf\xE9\" /></Translations>");
    // Started after the constructor, whose own loading may print too; the exact comparison below
    // needs only the lines of this one load.
    VYR::TEST::consoleCapture console;
    ASSERT_TRUE(app.loadTranslations(path.string(), 1)) << console.text;
    EXPECT_EQ(console.text, "openTranslations index: 1   qty: 3\n");
    // The element without a v attribute keeps its place as an empty text, so the later indexes do
    // not shift, and it counts in the quantity 3. The byte \xE9 stays a single windows-1252 byte
    // and is not converted to UTF-8.
    EXPECT_EQ(app.translations[1], (std::vector<std::string>{"Open", "", "Caf\xE9"}));
    EXPECT_GE(app.translations[1].capacity(), applicationInterface::TRANSLATIONS_RESERVED);
}

TEST(applicationTranslations, onlyTheFirstTranslationsElementCounts)
{
    applicationInterface app("", "Plenvue", fs::temp_directory_path().string() + "/");
    // The document reader takes the first root element; a second one, read
    // or not, adds nothing.
    const fs::path path = writeFile("two.xml",
        "<Translations><t v=\"one\" /></Translations>"
        "<Translations><t v=\"two\" /></Translations>");
    app.loadTranslations(path.string(), 0);
    EXPECT_EQ(app.translations[0], (std::vector<std::string>{"one"}));
}

TEST(applicationTranslations, filesThatGiveNoTextsLeaveTheTableEmpty)
{
    applicationInterface app("", "Plenvue", fs::temp_directory_path().string() + "/");
    VYR::TEST::consoleCapture console;
    // The return value tells whether the document could be read, not whether it held texts: a
    // missing or broken file gives false, while a sound file with another root element gives true
    // and an empty table.
    EXPECT_FALSE(app.loadTranslations((fs::temp_directory_path() / "missing.xml").string(), 0));
    EXPECT_FALSE(app.loadTranslations(writeFile("broken.xml", "<Translations><t v=").string(), 0));
    EXPECT_TRUE(app.loadTranslations(writeFile("other.xml", "<Texts><t v=\"x\" /></Texts>").string(), 0));
    // The file is good, but there are three tables, 0 to 2, so index 3 is refused.
    EXPECT_FALSE(app.loadTranslations(writeFile("ok.xml", "<Translations><t v=\"x\" /></Translations>").string(), 3));
    EXPECT_TRUE(app.translations[0].empty());
    EXPECT_EQ(console.text.find("openTranslations"), std::string::npos);
}

TEST(applicationTranslations, theConstructorLoadsTheThreeLanguagesFromConfig)
{
    const fs::path program = fs::temp_directory_path() / "program";
    fs::create_directories(program / "config");
    std::ofstream(program / "config" / "en.xml", std::ios::binary)
        << "<Translations><t v=\"Yes\" /><t v=\"No\" /></Translations>";
    std::ofstream(program / "config" / "es.xml", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"windows-1252\" ?><Translations><t v=\"S\xED\" /></Translations>";
    // Started before the object here, because the lines to check are printed by its constructor.
    VYR::TEST::consoleCapture console;
    // The path is passed with its trailing slash. No Italian file was written, so table 1 has to
    // stay empty without keeping table 2 from loading.
    applicationInterface app("", "Plenvue", program.string() + "/");
    // The missing Italian file gets no line of ours.
    EXPECT_NE(console.text.find("openTranslations index: 0   qty: 2\n"), std::string::npos);
    EXPECT_EQ(console.text.find("openTranslations index: 1"), std::string::npos);
    EXPECT_NE(console.text.find("openTranslations index: 2   qty: 1\n"), std::string::npos);
    EXPECT_EQ(app.title, "Plenvue");
    EXPECT_TRUE(app.translations[1].empty());

    // Without settings the texts are English; past a table's end they are
    // empty, also for a language whose file was missing.
    EXPECT_EQ(app.getText(1), "No");
    EXPECT_EQ(app.getText(2), "");
    applicationSettings settings;
    app.settings = &settings;
    // The Spanish table holds one text, so index 1 is already past its end. It gives an empty text
    // and does not borrow the English "No".
    settings.language = 2;
    EXPECT_EQ(app.getText(0), "S\xED");
    EXPECT_EQ(app.getText(1), "");
    // A valid language with an empty table gives empty texts; there is no fallback to English.
    settings.language = 1;
    EXPECT_EQ(app.getText(0), "");
    // A language number outside the tables does fall back to English, unlike the empty table
    // above.
    settings.language = 7;
    EXPECT_EQ(app.getText(0), "Yes");
}

// --- model looks ------------------------------------------------------------------

struct lookCase {
    // One row of the table: which method to call and what the mesh and the settings must look like
    // afterwards. The name only labels failures.
    const char* name;
    // Lambdas without captures convert to plain function pointers, so the rows need no
    // std::function. material picks the member of the settings that the look should copy.
    void (*apply)(applicationInterface&, meshInterface*);
    const materialstate& (*material)(const applicationSettings&);
    int alpha; // written into the four alphas, -1 for none
    // Blending and culling go together: a look turns on both or neither.
    bool blendAndCull;
    // Whether the call takes bit 32 out of the settings' displayRenderFlags; bit 1 has to survive
    // in each case.
    bool clearsFaceEdit;
};

// Some rows differ where one would expect a pattern. Alpha 255 means no blending for the model,
// display 3 and antagonist forms, but only display 3 then leaves the configured alphas alone. The
// blended forms of display 0 and 1 write 155, while those of the model and the antagonist write
// nothing. The blended antagonist also keeps bit 32, which its alpha form clears.
const lookCase lookCases[] = {
    {"model", [](applicationInterface& a, meshInterface* m) { a.applyModelMaterial(m); },
        [](const applicationSettings& s) -> const materialstate& { return s.modelMaterial; }, -1, false, true},
    {"model alpha 255", [](applicationInterface& a, meshInterface* m) { a.applyModelMaterialAlpha(m, 255); },
        [](const applicationSettings& s) -> const materialstate& { return s.modelMaterial; }, 255, false, true},
    {"model alpha 100", [](applicationInterface& a, meshInterface* m) { a.applyModelMaterialAlpha(m, 100); },
        [](const applicationSettings& s) -> const materialstate& { return s.modelMaterial; }, 100, true, true},
    {"model blended", [](applicationInterface& a, meshInterface* m) { a.applyModelMaterialBlended(m); },
        [](const applicationSettings& s) -> const materialstate& { return s.modelMaterial; }, -1, true, true},
    {"display 0", [](applicationInterface& a, meshInterface* m) { a.applyDisplayMaterial0(m); },
        [](const applicationSettings& s) -> const materialstate& { return s.displayMaterial0; }, -1, false, false},
    {"display 0 blended", [](applicationInterface& a, meshInterface* m) { a.applyDisplayMaterial0Blended(m); },
        [](const applicationSettings& s) -> const materialstate& { return s.displayMaterial0; }, 155, true, false},
    {"display 1", [](applicationInterface& a, meshInterface* m) { a.applyDisplayMaterial1(m); },
        [](const applicationSettings& s) -> const materialstate& { return s.displayMaterial1; }, -1, false, false},
    {"display 1 blended", [](applicationInterface& a, meshInterface* m) { a.applyDisplayMaterial1Blended(m); },
        [](const applicationSettings& s) -> const materialstate& { return s.displayMaterial1; }, 155, true, false},
    {"display 2", [](applicationInterface& a, meshInterface* m) { a.applyDisplayMaterial2(m); },
        [](const applicationSettings& s) -> const materialstate& { return s.displayMaterial2; }, -1, false, false},
    {"display 3", [](applicationInterface& a, meshInterface* m) { a.applyDisplayMaterial3(m); },
        [](const applicationSettings& s) -> const materialstate& { return s.displayMaterial3; }, -1, false, false},
    {"display 3 alpha 255", [](applicationInterface& a, meshInterface* m) { a.applyDisplayMaterial3Alpha(m, 255); },
        [](const applicationSettings& s) -> const materialstate& { return s.displayMaterial3; }, -1, false, false},
    {"display 3 alpha 40", [](applicationInterface& a, meshInterface* m) { a.applyDisplayMaterial3Alpha(m, 40); },
        [](const applicationSettings& s) -> const materialstate& { return s.displayMaterial3; }, 40, true, false},
    {"antagonist alpha 90", [](applicationInterface& a, meshInterface* m) { a.applyAntagonistMaterialAlpha(m, 90); },
        [](const applicationSettings& s) -> const materialstate& { return s.materialBlendAntagonist; }, 90, true, true},
    {"antagonist alpha 255", [](applicationInterface& a, meshInterface* m) { a.applyAntagonistMaterialAlpha(m, 255); },
        [](const applicationSettings& s) -> const materialstate& { return s.materialBlendAntagonist; }, 255, false,
        true},
    {"antagonist blended", [](applicationInterface& a, meshInterface* m) { a.applyAntagonistMaterialBlended(m); },
        [](const applicationSettings& s) -> const materialstate& { return s.materialBlendAntagonist; }, -1, true,
        false},
};

// Gives the colour expected on the mesh. The colour comes in by value, so the settings' material
// is not touched, and -1 returns it as configured. For example, (200, 100, 50, 180) with alpha 100
// becomes (200, 100, 50, 100).
color withAlpha(color c, int alpha)
{
    if (alpha >= 0)
        c.a = static_cast<unsigned char>(alpha);
    return c;
}

TEST(applicationLooks, eachLookDressesTheMeshAsConfigured)
{
    applicationInterface app("", "Plenvue", fs::temp_directory_path().string() + "/");
    applicationSettings settings;
    app.settings = &settings;
    // Eight different values, so that swapped edge and point colours or channels would be noticed.
    settings.modelEdgeColor = color(1, 2, 3, 4);
    settings.modelPointColor = color(5, 6, 7, 8);
    // A see-through diffuse: the alpha forms given 255 must still write it.
    settings.setMaterialColor(settings.modelMaterial, color(200, 100, 50, 180));
    for (const lookCase& c : lookCases) {
        SCOPED_TRACE(c.name);
        VYR::MESH::POSTPROCESSING::triMesh mesh;
        // Each state starts as the opposite of what the row expects, with other blend factors and
        // the other winding. A look that forgets to set one of them fails instead of passing on a
        // lucky default.
        mesh.blendState.set(!c.blendAndCull, VYR::RENDERING::RENDERSTATE::blendstate::SRC_ONE,
            VYR::RENDERING::RENDERSTATE::blendstate::DST_ZERO);
        mesh.cullState.set(!c.blendAndCull, VYR::RENDERING::RENDERSTATE::cullstate::CW);
        // Set again for each row, because the settings are shared and an earlier row may have
        // cleared bit 32.
        settings.displayRenderFlags = VYR::SYSTEM::flags<int>(1 | 32);

        c.apply(app, &mesh);

        const materialstate& m = c.material(settings);
        EXPECT_EQ(mesh.meshMaterial.frontAmbient.cV(), m.frontAmbient.cV());
        EXPECT_EQ(mesh.meshMaterial.frontEmissive.cV(), m.frontEmissive.cV());
        EXPECT_EQ(mesh.meshMaterial.backAmbient.cV(), m.backAmbient.cV());
        EXPECT_EQ(mesh.meshMaterial.frontShininess.cV(), m.frontShininess.cV());
        EXPECT_EQ(mesh.meshMaterial.backShininess.cV(), m.backShininess.cV());
        // A written alpha goes into diffuse and specular, front and back. The ambient, emissive
        // and shininess values above are compared without it.
        EXPECT_EQ(mesh.meshMaterial.frontDiffuse.cV(), withAlpha(m.frontDiffuse.cV(), c.alpha));
        EXPECT_EQ(mesh.meshMaterial.frontSpecular.cV(), withAlpha(m.frontSpecular.cV(), c.alpha));
        EXPECT_EQ(mesh.meshMaterial.backDiffuse.cV(), withAlpha(m.backDiffuse.cV(), c.alpha));
        EXPECT_EQ(mesh.meshMaterial.backSpecular.cV(), withAlpha(m.backSpecular.cV(), c.alpha));
        EXPECT_EQ(mesh.colorMaterialState.colorMaterial, colorMaterialstate::OFF);
        EXPECT_EQ(mesh.colorMaterialState.faceMaterial, colorMaterialstate::FRONT_AND_BACK);
        EXPECT_EQ(mesh.edgeColor.cV(), color(1, 2, 3, 4));
        EXPECT_EQ(mesh.pointColor.cV(), color(5, 6, 7, 8));
        EXPECT_EQ(mesh.blendState.enabled, c.blendAndCull);
        // The blend factors and the winding are expected in every row, also where blending and
        // culling end up disabled.
        EXPECT_EQ(mesh.blendState.srcBlend, VYR::RENDERING::RENDERSTATE::blendstate::SRC_SRC_ALPHA);
        EXPECT_EQ(mesh.blendState.dstBlend, VYR::RENDERING::RENDERSTATE::blendstate::DST_ONE_MINUS_SRC_ALPHA);
        EXPECT_EQ(mesh.cullState.enabled.cV(), c.blendAndCull);
        EXPECT_EQ(mesh.cullState.frontFace, VYR::RENDERING::RENDERSTATE::cullstate::CCW);
        EXPECT_EQ(settings.displayRenderFlags.cV().isFlagSet(32), !c.clearsFaceEdit);
        EXPECT_TRUE(settings.displayRenderFlags.cV().isFlagSet(1));
    }
    // The settings' own materials keep their alphas.
    EXPECT_EQ(settings.modelMaterial.frontDiffuse.cV(), color(200, 100, 50, 180));
    EXPECT_EQ(settings.displayMaterial3.frontDiffuse.cV().a, 255);
}

TEST(applicationLooks, withoutSettingsOrMeshNothingHappens)
{
    applicationInterface app("", "Plenvue", fs::temp_directory_path().string() + "/");
    VYR::MESH::POSTPROCESSING::triMesh mesh;
    // First half: a mesh but no settings, where the material must stay as it was. The expected
    // material in the table is not asked for, since that needs settings.
    const color before = mesh.meshMaterial.frontDiffuse.cV();
    for (const lookCase& c : lookCases)
        c.apply(app, &mesh);
    EXPECT_EQ(mesh.meshMaterial.frontDiffuse.cV(), before);
    applicationSettings settings;
    app.settings = &settings;
    // Second half: settings but no mesh. There is nothing to compare, so the check is that each
    // call returns without using the null pointer.
    for (const lookCase& c : lookCases)
        c.apply(app, nullptr);
}

} // namespace
