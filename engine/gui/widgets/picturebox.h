// One picture in a rectangle: a texture of the window's texture storage,
// or one 16 x 16 cell of the GUI skin, drawn as a single quad tinted with
// the widget's current colour. Buttons and items show their icons in one;
// a GUI window's client area is one whose draw delegate draws the window's
// scene after the quad.
#pragma once

#include "engine/gui/widget.h"

namespace VYR::GUI {

class picturebox : public widget {
public:
    // The texture binding the quad is drawn with: a texture id of the
    // window's storage, whether the texture unit is on, and the apply mode
    // (2 modulates the texture by the vertex colours). Changes show at the
    // next drawing.
    struct textureState {
        std::string id;
        bool enabled = false;
        int applyMode = 2;
    };

    explicit picturebox(SYSTEM::winBase* window);
    ~picturebox() override;

    // Re-applies the four state colours.
    bool config() override;
    void render(RENDERING::renderingContext* rc) override;
    // The size of the bound texture's image; nothing without one.
    void autosize();

    // --- the picture ----------------------------------------------------------
    // Binds a texture by id; false when the storage does not hold it (the id
    // is kept all the same and drawn once it appears).
    bool setPicture(const std::string& textureId);
    void clearPicture();
    const std::string& getPictureId() const { return picture.id; }
    void setPictureEnabled(bool on) { picture.enabled = on; }
    bool isPictureEnabled() const { return picture.enabled; }
    // Texture apply mode; 2 modulates the texture by the vertex colours.
    void setApplyMode(int mode) { picture.applyMode = mode; }
    int getApplyMode() const { return picture.applyMode; }
    textureState& getTextureState() { return picture; }
    const textureState& getTextureState() const { return picture; }
    // Skin-cell drawing (the texture coordinates come from skinCell) or the
    // whole picture.
    void showSkinCell(float u, float v);
    void showTexture(const std::string& textureId);
    bool isUsingTexture() const { return useTexture; }
    bool isUsingSkinCell() const { return useSkinCell; }
    const quadGeometry& getQuad() const { return quad; }

    // Invoked with no arguments at the end of every render, after the quad.
    SYSTEM::sharedPointer<SYSTEM::delegate> drawDelegate;

    bool openAttrib(const IO::XML::xmlElement& element) override;
    bool saveAttrib(IO::XML::xmlElement* element) override;

    bool useTexture = true;
    bool useSkinCell = false;

protected:
    void _adjustVertex() override;
    bool _adjustUV() override;
    bool adjustColor(const CORE::color& c) override;

private:
    quadGeometry quad;
    bool needGeometry = true;
    textureState picture;
};

} // namespace VYR::GUI
