// A practice's own logo: "logo.png" in the program folder, drawn in the top
// right corner of every work view at one picture pixel per screen pixel,
// blended over the background. The application owns the one node; the views
// reach it through shell nodes named "customLogoNode". Until a logo has
// been loaded the node draws only its children.
#pragma once

#include <memory>
#include <string>

#include "engine/rendering/indexBuffer.h"
#include "engine/rendering/textureInstance.h"
#include "engine/rendering/vertexBuffer.h"
#include "engine/rendering/vertexDeclaration.h"
#include "engine/scenegraph/node.h"

class customLogoNode : public VYR::SG::node {
public:
    // The id of the logo in the texture storage of the loading context.
    static constexpr const char* TEXTURE_ID = "APP_CUSTOM_LOGO";

    customLogoNode() = default;
    ~customLogoNode() override = default;
    customLogoNode(const customLogoNode&) = delete;
    customLogoNode& operator=(const customLogoNode&) = delete;

    // Loads "logo.png" from the program folder (or from folder, ending
    // with '/') into ctx's texture storage and caches the quad with ctx's
    // renderer. False, drawing nothing of its own, when the file is missing
    // or unreadable.
    bool loadCustomLogo(VYR::RENDERING::renderingContext* ctx);
    bool loadCustomLogo(VYR::RENDERING::renderingContext* ctx, const std::string& folder);

    // The logo in the top-right corner of ctx's drawing area, then the
    // children.
    void render(VYR::RENDERING::renderingContext* ctx) override;

    bool isLoaded() const { return logoLoaded; }
    // The picture's size in pixels; 0 until loaded.
    float getLogoWidth() const { return logoWidth; }
    float getLogoHeight() const { return logoHeight; }

private:
    bool logoLoaded = false;
    float logoWidth = 0.0f;
    float logoHeight = 0.0f;
    VYR::RENDERING::vertexBuffer logoVertices;
    VYR::RENDERING::vertexDeclaration logoDeclaration;
    VYR::RENDERING::indexBuffer logoIndices;
    std::unique_ptr<VYR::RENDERING::INSTANCING::textureInstance> logoTexture;
};
