// Small 3D windows that show private copies of models, read from STL, PLY
// or em2 files or copied from an edit-mesh node, independent of the open
// case, under a trackball of their own and with a one-row toolbar (zoom,
// trackball, projection, shading, render flags) that fades while the mouse
// is elsewhere. gwLoadModelPreview adds a large centred label shown
// whenever the preview holds nothing.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "app/frame/gWinInterface.h"
#include "engine/editing/editMeshNode.h"

namespace VYR::GUI {
class item;
class label;
class separator;
class widgetgroup;
} // namespace VYR::GUI

class gwPreview : public gWinInterface {
public:
    enum TOOLBAR_ITEM : int {
        MAGNIFY_IN = 0,
        MAGNIFY_OUT,
        TRACKBALL_HIDE_SHOW,
        TRACKBALL_RESET,
        PARALLEL_PROJ,
        PERSPECT_PROJ,
        SHADING_SMOOTH,
        SHADING_FLAT,
        SHOW_FACES,
        SHOW_EDGES,
        SHOW_POINTS,
        ITEM_COUNT
    };
    // The toolbar's alpha while faded.
    static constexpr unsigned char FADED_ALPHA = 25;

    // owner: the engine window that will contain this one; name: the id
    // prefix of its widgets.
    gwPreview(VYR::SYSTEM::winBase* owner, const std::string& name);
    ~gwPreview() override;

    bool init() override { return initScene(); }
    // The engine's draw hook.
    void draw() override { render(); }

    // The tool scene drawn into the host's area (root "viewport"), a
    // trackball of its own, loadGui, then parallel projection and the faded
    // toolbar. False when loadGui fails.
    bool initScene() override;
    // Tooltips (texts 22..32), then the faded toolbar.
    void applyLanguage() override;
    bool update() override;
    // Fits the union of the models' boxes into a 0.5 diagonal about the
    // origin, x mirrored, then draws.
    void render() override;
    using VYR::GUI::window::render;
    // clear, trackball reset at scale 5.
    void reset() override;
    void onProjectionClick(const inputEvent* event) override;
    void onMagnifyClick(const inputEvent* event) override;
    void onResetViewClick(const inputEvent* event) override;
    // Loads "winPreview.aui" with the name as prefix and wires the toolbar,
    // its fading and the keys. False when the descriptor is missing.
    bool loadGui() override;
    // Every model, in list order.
    void renderOverlay() override;

    virtual void clear();
    // One model: a copy of node's mesh and transform (empty for null).
    virtual bool setModelCopy(VYR::MESH::EDITING::editMeshNode* node);
    virtual bool loadStl(const std::string& file);
    // One model per file, each read by its extension (".STL" as STL,
    // ".PLY", ".TMP", ".M" as PLY, ".EM2" as em2). False when the list is
    // empty or any file fails; a file that fails leaves an empty model.
    virtual bool loadModelFiles(const std::vector<std::string>& files);
    virtual bool loadPly(const std::string& file);
    virtual bool loadEm2(const std::string& file);
    // Icons at full strength.
    virtual void showToolbar(const inputEvent* event = nullptr);
    // Icons at alpha 25.
    virtual void fadeToolbar(const inputEvent* event = nullptr);
    virtual void onTrackballHideShowClick(const inputEvent* event);
    virtual void onShadingClick(const inputEvent* event);
    virtual void onRenderFlagClick(const inputEvent* event);
    // Released keys: PageUp/PageDown magnify, E F O P R S V as the toolbar
    // items (each only while its item is enabled); Control+Y/Z redo/undo.
    virtual void onKeyUp(const inputEvent* event);
    virtual void undo() { }
    virtual void redo() { }

    void setShading(int mode);
    // Toggles the bit on every model; faces come back when no flag is left.
    void toggleRenderFlag(int bit);
    void resetCamera();

    std::string name;
    // The models, owned; destroyed by clear.
    std::list<VYR::MESH::EDITING::editMeshNode> models;
    std::vector<std::string> modelNames;
    VYR::GUI::widgetgroup* toolbar = nullptr;
    VYR::GUI::item* items[ITEM_COUNT] = {};
    VYR::GUI::separator* separators[4] = {};

protected:
    // Renderer, appearance, smooth shading, faces only.
    void prepare(VYR::MESH::EDITING::editMeshNode& model);
    VYR::MESH::EDITING::editMeshNode& newModel();
    // Reads one file into one new model with reader; the name on success.
    bool loadOne(const std::string& file, bool (*reader)(VYR::MESH::EDITING::editMeshNode&, const std::string&));

private:
    void setToolbarAlpha(unsigned char alpha);
    bool keysRegistered = false;
};

class gwLoadModelPreview : public gwPreview {
public:
    using gwPreview::gwPreview;

    // The placeholder label (font "ID_FONT_LM", Arial 24 bold, as wide as
    // the window and half as high, centred), then the preview's GUI.
    bool loadGui() override;
    void applyLanguage() override;
    // The preview's clear; the placeholder shows.
    void clear() override;
    // Each: the preview's loader; the placeholder shows exactly when it
    // failed.
    bool setModelCopy(VYR::MESH::EDITING::editMeshNode* node) override;
    bool loadStl(const std::string& file) override;
    bool loadModelFiles(const std::vector<std::string>& files) override;
    bool loadPly(const std::string& file) override;

    VYR::GUI::label* placeholder = nullptr;

private:
    bool showPlaceholderUnless(bool loaded);
};
