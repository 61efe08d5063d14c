// Texture and bitmap-font caches. The texture and font resource classes are
// not part of this build yet: until they are, nothing can be cached, every
// operation reports false and the texture state finds no bound texture.
#include "engine/rendering/gl/renderGL.h"

#include "engine/rendering/renderTarget.h"

#include <GL/glew.h>

namespace VYR::RENDERING {

bool renderGL::cacheTexture(texture*) { return false; }
bool renderGL::updateTexture(texture*, const void*) { return false; }
bool renderGL::updateTexture(texture*) { return false; }
bool renderGL::discardTexture(texture*) { return false; }
void renderGL::addTextureToDiscardList(texture*) {}

void renderGL::bindTexture(TEXTURE::texture*) {}
bool renderGL::isRenderTargetTexture(const TEXTURE::texture*) const { return false; }
void renderGL::applyTextureFilter(TEXTURE::texture*) {}
bool renderGL::cacheFramebuffer(renderTargetOnTexture*, TEXTURE::texture*) { return false; }

bool renderGL::createFont(font*) { return false; }
bool renderGL::cacheFont(font*) { return false; }
bool renderGL::isCachedFont(const font*) const { return false; }
bool renderGL::discardFont(font*) { return false; }
void renderGL::renderText(const font*, const std::string&, int, int, int, int, int, int) const {}
void renderGL::addFontToDiscardList(font*) {}

} // namespace VYR::RENDERING
