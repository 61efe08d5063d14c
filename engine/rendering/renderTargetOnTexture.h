// The render target drawn into a texture: see renderTarget.h.
#pragma once

#include "engine/rendering/renderTarget.h"
