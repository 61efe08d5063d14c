// Program entry. Until the application frame exists it opens one engine
// window with an OpenGL context whose colour follows the mouse; the program
// ends when the window is closed. The case path argument is not used yet.
#include "engine/rendering/audioRenderer.h"
#include "engine/rendering/gl/renderGL.h"
#include "engine/rendering/renderingContext.h"
#include "engine/system/application.h"
#include "engine/system/inputContext.h"
#include "engine/system/winMain.h"
#include "platform/window/window.h"

namespace {

class demoWindow : public VYR::SYSTEM::winMain {
public:
    demoWindow(VYR::RENDERING::renderGL* renderer, VYR::RENDERING::audioRenderer* audio)
        : winMain(renderer, audio, false, false, std::string())
        , gl(renderer)
    {
        setCaption("Plenvue");
        setMainWindow(true);
        setDropFiles(true);
        const plat::win::POINT screen = plat::window::screenSize();
        setRect2D(static_cast<float>(screen.x / 2 - 400), static_cast<float>(screen.y / 2 - 300), 800, 600);
    }

    void draw() override
    {
        // Redrawn only when input or a size change marks the window dirty.
        const float width = static_cast<float>(getRenderingContext()->width);
        const float height = static_cast<float>(getRenderingContext()->height);
        const auto* input = getInputContext();
        gl->clearFrame(0.1f + 0.6f * input->getMouseX() / width, 0.2f + 0.6f * input->getMouseY() / height, 0.45f);
    }

private:
    VYR::RENDERING::renderGL* gl;
};

} // namespace

int main(int argc, char** argv)
{
    VYR::SYSTEM::application app;
    // Shown until the first pass of the loop has created the window.
    app.addSplashScreen("Plenvue", 102);
    VYR::RENDERING::renderGL renderer;
    VYR::RENDERING::audioRenderer audio;
    demoWindow window(&renderer, &audio);
    app.addWin(&window);
    return app.mainLoop();
}
