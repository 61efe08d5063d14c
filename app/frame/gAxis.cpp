#include "app/frame/gAxis.h"

#include "engine/math/matrix4.h"
#include "engine/rendering/cameraState.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/scene/cameras/trackballNode.h"

using namespace VYR;
using VD = RENDERING::vertexDeclaration;
using matrix4f = MATH::matrix4<float>;

gAxis::gAxis(SYSTEM::winBase* host, CAM::trackballNode* camera)
    : gWinInterface(camera, host)
    , declaration(VD::VC_POS3F | VD::VC_COL4B)
    , vertices(VD::VC_POS3F | VD::VC_COL4B)
{
}

bool gAxis::initScene()
{
    showOnlyClientArea(true);
    return loadGui();
}

void gAxis::render()
{
    RENDERING::renderingContext* context = getRenderingContext();
    if (!camera || !context || !context->getRenderer())
        return;
    // The axes from the origin, each in its colour.
    float positions[] = {0, 0, 0, 0.8f, 0, 0, 0, 0, 0, 0, 0.8f, 0, 0, 0, 0, 0, 0, 0.8f};
    unsigned char colours[]
        = {255, 0, 0, 255, 255, 0, 0, 255, 0, 200, 0, 255, 0, 200, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    RENDERING::renderer* renderer = context->getRenderer();
    renderer->cacheVertexBufferElement(&vertices, VD::VC_POS3F, positions, 6);
    renderer->cacheVertexBufferElement(&vertices, VD::VC_COL4B, colours, 6);

    // The view's rotation only, seen from where the views' eye starts.
    RENDERING::cameraState axes;
    axes.initViewMatrix(camera->rotationMatrix.cV() * matrix4f::getLookAtLH({0, 0, -3}, {0, 0, 0}, {0, 1, 0}));
    axes.initProjectionMatrix(matrix4f::getOrthoLH(-1, 1, -1, 1, 0.1f, 10.0f));
    RENDERING::cameraStack* cameras = context->getCameraStack();
    cameras->pushCameraState(&axes, true);
    renderer->renderGeometry(&declaration, &vertices, RENDERING::renderer::DRAW_LINES, 0, 6);
    cameras->popCameraState(true);
}
