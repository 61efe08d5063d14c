/*
 * Loads the interface texts of all languages at construction and afterwards serves them by number,
 * choosing the table from the settings at each request. The look methods funnel into
 * applyMaterial, which copies a configured material into the mesh and then lets setAlphaBlend
 * adjust that copy. Settings may still be null while the object is in use, so text lookups fall
 * back to English and the look methods do nothing. Saving reports its failures in a message box
 * built from the same text tables.
 */
#include "app/frame/applicationInterface.h"

#include "app/frame/applicationSettings.h"
#include "app/frame/memoryAtStart.h"
#include "engine/core/xmlDocument.h"
#include "engine/mesh/meshInterface.h"
#include "engine/gui/widget.h"
#include "engine/system/console.h"
#include "engine/system/inputEvent.h"
#include "platform/dialog/dialog.h"
#include "platform/fs/folders.h"
#include "platform/shell/desktop.h"
#include "platform/win/codepage.h"
#include "platform/win/messageBox.h"

#include <cstring>
#include <filesystem>

using namespace VYR;
using RENDERING::RENDERSTATE::blendstate;
using RENDERING::RENDERSTATE::colorMaterialstate;
using RENDERING::RENDERSTATE::cullstate;
using RENDERING::RENDERSTATE::materialstate;

namespace {

// Indexed by language number, so the order must follow the LANGUAGE enum. A language added there
// without a file name here would leave a null pointer in the array.
const char* const translationFiles[applicationInterface::LANGUAGE_COUNT] = {"en.xml", "it.xml", "es.xml"};
constexpr int BLENDED_DISPLAY_ALPHA = 155;

} // namespace

applicationInterface::applicationInterface(const std::string& instanceName, const std::string& title)
    : applicationInterface(instanceName, title, programFolder())
{
}

applicationInterface::applicationInterface(
    const std::string& instanceName, const std::string& title, const std::string& folder)
    : application(instanceName)
    , title(title)
{
    // Loading every table now means a change of language needs no file access: getText merely
    // picks another table. The result is ignored because an empty table already reads as blank
    // texts.
    for (int language = 0; language < LANGUAGE_COUNT; ++language)
        loadTranslations((std::filesystem::path(folder) / "config" / translationFiles[language]).string(), language);
}

applicationInterface::~applicationInterface() = default;

std::string applicationInterface::programFolder()
{
    const std::string exe = plat::fs::executablePath();
    // For an executable /opt/app/bin/prog this gives /opt/app/bin/. When the path is unknown the
    // result is empty, and paths built on it become relative to the working directory.
    return exe.empty() ? std::string() : std::filesystem::path(exe).parent_path().string() + "/";
}

namespace {

// Appends the texts of the translation file at path to table; false when
// the file does not parse.
bool appendTranslations(const std::string& path, int language, std::vector<std::string>& table)
{
    IO::XML::xmlDocument document;
    // Parsing comes before the first change to table, which is what lets a failed read leave it
    // untouched.
    if (!document.readFromFile(path))
        return false;
    table.reserve(applicationInterface::TRANSLATIONS_RESERVED);
    const IO::XML::xmlNode* root = document.findNode("Translations");
    // A dynamic_cast of null yields null, so one test covers both a missing node and one that is
    // no element. Either counts as a file without texts, not as a failure.
    const auto* element = dynamic_cast<const IO::XML::xmlElement*>(root);
    if (!element)
        return true;
    for (const SYSTEM::linker* slave : element->getSlaves()) {
        const auto* child = dynamic_cast<const IO::XML::xmlElement*>(slave);
        // Nodes that are not elements take no text number; counting them would shift all the texts
        // after them.
        if (!child)
            continue;
        // A child without the attribute still fills its place: if child 5 lacks it, text 5 is
        // blank and child 6 remains text 6.
        table.push_back(child->isAttribute("v") ? child->getAttributeValue("v") : std::string());
    }
    SYSTEM::consoleLine(
        "openTranslations index: " + std::to_string(language) + "   qty: " + std::to_string(table.size()));
    return true;
}

} // namespace

bool applicationInterface::loadTranslations(const std::string& path, int language)
{
    if (language < 0 || language >= LANGUAGE_COUNT)
        return false;
    // A second file for the same language continues the numbering: after 400 texts, its first one
    // becomes text 400.
    return appendTranslations(path, language, translations[language]);
}

bool applicationInterface::readTranslations(
    const std::string& programFolder, int language, std::vector<std::string>& table)
{
    if (language < 0 || language >= LANGUAGE_COUNT)
        return false;
    // Reading into a local table and moving it over on success replaces what the caller had, where
    // loadTranslations would append to it.
    std::vector<std::string> read;
    if (!appendTranslations(
            (std::filesystem::path(programFolder) / "config" / translationFiles[language]).string(), language, read))
        return false;
    table = std::move(read);
    return true;
}

void applicationInterface::windowRanShortOfMemory(VYR::SYSTEM::winMain*)
{
    const std::string text
        = memoryAtStart::shortageText([this](std::size_t index) { return getText(index); }, memoryAtStart::current());
    plat::dialog::messageBox(0, text, title, plat::win::MB_OK | plat::win::MB_ICONWARNING);
}

int applicationInterface::currentLanguage() const
{
    const int language = settings ? settings->language : ENGLISH;
    // The stored language is a plain int; this check keeps it a valid index into translations for
    // getText.
    return (language >= 0 && language < LANGUAGE_COUNT) ? language : ENGLISH;
}

const std::string& applicationInterface::getText(size_t index) const
{
    // The caller gets a reference, so the blank text must outlive the call. A reference into a
    // table holds only until that table is appended to.
    static const std::string empty;
    const std::vector<std::string>& table = translations[currentLanguage()];
    return index < table.size() ? table[index] : empty;
}

void applicationInterface::setAlphaBlend(meshInterface* mesh, int alpha, bool blendAndCull)
{
    // A negative alpha keeps the values the material brought along. Others are narrowed to a byte,
    // so callers must stay within 0 to 255.
    if (alpha >= 0) {
        const auto a = static_cast<unsigned char>(alpha);
        mesh->meshMaterial.frontDiffuse.V().a = a;
        mesh->meshMaterial.frontSpecular.V().a = a;
        mesh->meshMaterial.backDiffuse.V().a = a;
        mesh->meshMaterial.backSpecular.V().a = a;
    }
    mesh->blendState.set(blendAndCull, blendstate::SRC_SRC_ALPHA, blendstate::DST_ONE_MINUS_SRC_ALPHA);
    mesh->cullState.enabled = blendAndCull;
    mesh->cullState.frontFace = cullstate::CCW;
}

void applicationInterface::applyMaterial(
    meshInterface* mesh, const materialstate& material, bool clearFaceEdit, int alpha, bool blendAndCull)
{
    if (!mesh || !settings)
        return;
    if (clearFaceEdit)
        settings->displayRenderFlags.V().clearFlag(applicationSettings::RENDER_FACE_EDIT);
    mesh->colorMaterialState.set(colorMaterialstate::OFF, colorMaterialstate::FRONT_AND_BACK);
    // The mesh receives its own copy, so the alpha written below never reaches the configured
    // material in the settings. setAlphaBlend has to come after this, or the copy would overwrite
    // its alphas.
    material.clone(&mesh->meshMaterial);
    mesh->edgeColor = settings->modelEdgeColor;
    mesh->pointColor = settings->modelPointColor;
    setAlphaBlend(mesh, alpha, blendAndCull);
}

void applicationInterface::applyModelMaterial(meshInterface* mesh)
{
    // applyMaterial tests settings as well, but the argument already dereferences the pointer, so
    // the test is needed here too. The same holds for the other look methods.
    if (settings)
        applyMaterial(mesh, settings->modelMaterial, true, -1, false);
}

void applicationInterface::applyModelMaterialAlpha(meshInterface* mesh, unsigned char alpha)
{
    // Alpha 128 is written and blended; alpha 255 is written with blending and culling off.
    if (settings)
        applyMaterial(mesh, settings->modelMaterial, true, alpha, alpha != 255);
}

void applicationInterface::applyModelMaterialBlended(meshInterface* mesh)
{
    if (settings)
        applyMaterial(mesh, settings->modelMaterial, true, -1, true);
}

void applicationInterface::applyDisplayMaterial0(meshInterface* mesh)
{
    if (settings)
        applyMaterial(mesh, settings->displayMaterial0, false, -1, false);
}

void applicationInterface::applyDisplayMaterial0Blended(meshInterface* mesh)
{
    // setAlphaBlend does not test the mesh, so the null check has to be made here.
    if (!settings || !mesh)
        return;
    // The opaque form switches blending off and restores the material's alphas, so it must run
    // before the blended state is set. An override of the opaque form takes effect here as well.
    applyDisplayMaterial0(mesh);
    setAlphaBlend(mesh, BLENDED_DISPLAY_ALPHA, true);
}

void applicationInterface::applyDisplayMaterial1(meshInterface* mesh)
{
    if (settings)
        applyMaterial(mesh, settings->displayMaterial1, false, -1, false);
}

void applicationInterface::applyDisplayMaterial1Blended(meshInterface* mesh)
{
    if (!settings || !mesh)
        return;
    applyDisplayMaterial1(mesh);
    setAlphaBlend(mesh, BLENDED_DISPLAY_ALPHA, true);
}

void applicationInterface::applyDisplayMaterial2(meshInterface* mesh)
{
    if (settings)
        applyMaterial(mesh, settings->displayMaterial2, false, -1, false);
}

void applicationInterface::applyDisplayMaterial3(meshInterface* mesh)
{
    if (settings)
        applyMaterial(mesh, settings->displayMaterial3, false, -1, false);
}

void applicationInterface::applyDisplayMaterial3Alpha(meshInterface* mesh, unsigned char alpha)
{
    if (!settings || !mesh)
        return;
    applyDisplayMaterial3(mesh);
    // With 255 the material keeps its configured alphas, unlike applyModelMaterialAlpha, which
    // writes 255 over them.
    if (alpha != 255)
        setAlphaBlend(mesh, alpha, true);
}

void applicationInterface::applyAntagonistMaterialAlpha(meshInterface* mesh, unsigned char alpha)
{
    if (settings)
        applyMaterial(mesh, settings->materialBlendAntagonist, true, alpha, alpha != 255);
}

void applicationInterface::applyAntagonistMaterialBlended(meshInterface* mesh)
{
    if (settings)
        applyMaterial(mesh, settings->materialBlendAntagonist, false, -1, true);
}

// The frame knows no case model: the concrete application opens the case.
void applicationInterface::openCaseApart(plat::win::HWND, unsigned long, const modelPairHandler&) { }

bool applicationInterface::saveSettings(plat::win::HWND owner)
{
    if (!settings)
        return false;
    const std::string path = applicationSettings::settingsFilePath(programFolder());
    if (settings->save(path))
        return true;
    // A zero saveError marks a save that ended without attempting the write, as for a file left
    // alone at the start; only a failed write opens the box.
    if (settings->saveError != 0)
        plat::dialog::messageBox(owner, settingsNotSavedText(path, settings->saveError), title,
            plat::win::MB_OK | plat::win::MB_ICONWARNING);
    return false;
}

std::string applicationInterface::settingsNotSavedText(const std::string& path, int error) const
{
    // getText returns a reference into the shared table, so the message is assembled in a copy.
    std::string text = getText(TEXT_SETTINGS_NOT_SAVED);
    text.append("\n");
    if (path.empty())
        text.append(getText(TEXT_NO_SETTINGS_FOLDER));
    else
        text.append(plat::win::cp1252FromUtf8(path)).append("\n").append(std::strerror(error));
    text.append("\n").append(getText(TEXT_SETTINGS_THIS_RUN));
    return text;
}

void applicationInterface::onOpenWebLink(const VYR::SYSTEM::INPUT::inputEvent* event)
{
    if (!event || !event->widget)
        return;
    const std::string& link = event->widget->getToolTip();
    // rfind with position 0 tests only the beginning of the string, so a scheme further inside the
    // tooltip does not count. The comparison is case-sensitive.
    if (link.rfind("http://", 0) == 0 || link.rfind("https://", 0) == 0)
        plat::shell::openUrl(link);
}
