// The settings window: a small modal window in which the user changes the
// two colours of the views' background, the models' colour, the tooth
// numbering and the interface language, with a turning preview of a sphere
// and a cylinder drawn with the chosen colours. It edits copies: OK writes
// them into the application's settings, saves the file and redraws the
// main window's background; Cancel and the close button drop them. While
// it is open its owner (the main window) is disabled.
#pragma once

#include <array>
#include <memory>

#include "app/frame/winMainInterface.h"
#include "engine/editing/editMeshNode.h"
#include "engine/gui/widgets/window.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/textureInstance.h"
#include "engine/scene/sgController.h"

namespace VYR::GUI {
class item;
class label;
class panel;
class picturebox;
class radiobutton;
class separator;
class tab;
class widgetgroup;
} // namespace VYR::GUI

class applicationInterface;

// The settings window's preview: the two-colour background gradient and a
// sphere and a cylinder in the edited material, turning one radian a
// second about the view axis.
class winSettingsPreview : public VYR::GUI::window {
public:
    explicit winSettingsPreview(VYR::SYSTEM::winBase* owner);
    ~winSettingsPreview() override;

    bool init() override { return initScene(); }
    // The background quad "bk" and the 24-node chain; client area only.
    // False when the quad cannot be made.
    bool initScene();
    // One frame: projection, rotation, fit, the scene; then asks for the
    // next frame unless the host is hidden.
    void draw() override;
    // The callback of "cube": both shapes.
    void updatePreviewNode();
    // The gradient from top to bottom and the shapes' material.
    void setLook(const VYR::CORE::color& top, const VYR::CORE::color& bottom,
        const VYR::RENDERING::RENDERSTATE::materialstate& material);

    applicationInterface* application = nullptr;
    VYR::SG::sgController sceneController;
    // The shapes, edit-mesh nodes, which draw themselves.
    VYR::MESH::EDITING::editMeshNode previewSphere;
    VYR::MESH::EDITING::editMeshNode previewCylinder;
    VYR::MATH::matrix4<float> previewRotation;
    VYR::RENDERING::transformState* transform = nullptr;
    VYR::RENDERING::cameraState* camera = nullptr;
    VYR::SG::node modelRoot;

private:
    // Above the scene's root, outside the scene.
    std::unique_ptr<VYR::RENDERING::INSTANCING::textureInstance> noTexture;
};

class winSettings : public winMainInterface {
public:
    static constexpr float WIDTH = 600.0f;
    static constexpr float HEIGHT = 400.0f;
    // The tooltip of the items that restore a colour's default ("Reset").
    static constexpr int TEXT_RESTORE_DEFAULT = 7;

    // closing: run when the window has closed (the opener deletes it).
    winSettings(applicationInterface* application, const VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate>& closing);
    ~winSettings() override;

    // The values the opener copies in: defaults, then the settings'.
    void takeSettings();

    bool init() override { return initScene(); }
    void draw() override { winInterface::render(); }
    // Caption, a clearing scene, loadGui, skin, placeNear the main window.
    bool initScene() override;
    void applyLanguage() override;
    // Texture pack "winSettingsRes.zip", descriptor "winSettings.aui", the
    // tab pages, the preview, the handlers. False when a resource is
    // missing.
    bool loadGui() override;
    // Checks the language button of the settings, disables the owner and
    // centres the window over (x, y, w, h), kept on the screen.
    virtual void placeNear(float x, float y, float w, float h);
    // Enables the owner again and gives it the keyboard back.
    void windowIsClosing(bool& closing) override;

    void refreshPreview();
    void onChooseColor(const inputEvent* event);
    void onDefaultClick(const inputEvent* event);
    void onRadioSelect(const inputEvent* event);
    void onOk(const inputEvent* event);
    void onCancel(const inputEvent* event);

    VYR::SYSTEM::field<VYR::CORE::color> defaultBackground0;
    VYR::SYSTEM::field<VYR::CORE::color> defaultBackground1;
    VYR::RENDERING::RENDERSTATE::materialstate defaultMaterial;
    VYR::SYSTEM::field<VYR::CORE::color> editBackground0;
    VYR::SYSTEM::field<VYR::CORE::color> editBackground1;
    VYR::RENDERING::RENDERSTATE::materialstate editMaterial;
    winSettingsPreview* preview = nullptr;

    VYR::GUI::panel* mainPanel = nullptr;
    VYR::GUI::tab* tabs = nullptr;
    VYR::GUI::widgetgroup* commandGroup = nullptr;
    VYR::GUI::item* okItem = nullptr;
    VYR::GUI::item* cancelItem = nullptr;
    VYR::GUI::panel* colorPanel = nullptr;
    VYR::GUI::picturebox* previewBox = nullptr;
    VYR::GUI::widgetgroup* colorGroup = nullptr;
    std::array<VYR::GUI::widgetgroup*, 3> colorRows{};
    std::array<VYR::GUI::panel*, 3> swatches{};
    std::array<VYR::GUI::label*, 3> colorLabels{};
    std::array<VYR::GUI::item*, 3> defaultItems{};
    VYR::GUI::panel* numerationPanel = nullptr;
    VYR::GUI::widgetgroup* numerationGroup = nullptr;
    VYR::GUI::radiobutton* numeration0 = nullptr;
    VYR::GUI::radiobutton* numeration1 = nullptr;
    VYR::GUI::panel* languagePanel = nullptr;
    VYR::GUI::widgetgroup* languageGroup = nullptr;
    // English, Spanish, Italian, as the page shows them.
    std::array<VYR::GUI::widgetgroup*, 3> languageRows{};
    std::array<VYR::GUI::radiobutton*, 3> languageButtons{};

private:
    // The colour dialog's custom colours, kept for the whole run.
    static std::array<std::uint32_t, 16>& customColors();
};
