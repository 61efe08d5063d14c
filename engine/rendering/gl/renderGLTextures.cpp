// Texture and bitmap-font caches. The glyph lists are built from platform
// fonts here; the texture and GUI font resource classes are not part of this
// build yet: until they are, their operations report false and the texture
// state finds no bound texture.
#include "engine/rendering/gl/renderGL.h"

#include "engine/rendering/renderTarget.h"
#include "platform/font/font.h"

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

bool renderGL::cacheGlyphLists(const plat::font::face& face, std::uint32_t& listBase)
{
    if (!makeCurrentContext())
        return false;
    listBase = glGenLists(256);
    if (!listBase)
        return false;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    static const GLubyte nothing[1] = {0}; // a bitmap of size 0 still needs memory
    // Lists for the codes 0 to 254, as wglUseFontBitmaps(dc, 0, 255, base)
    // makes them; list 255 stays empty.
    for (int code = 0; code < 255; ++code) {
        const plat::font::glyph& g = face.getGlyph(static_cast<unsigned char>(code));
        glNewList(listBase + static_cast<GLuint>(code), GL_COMPILE);
        glBitmap(g.width, g.height, g.originX, g.originY, static_cast<GLfloat>(g.advance), 0.0f,
                 g.bits.empty() ? nothing : g.bits.data());
        glEndList();
    }
    glNewList(listBase + 255, GL_COMPILE);
    glEndList();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return true;
}

void renderGL::renderGlyphLists(std::uint32_t listBase, const std::string& text, int x, int y, int red, int green,
                                int blue, int alpha) const
{
    if (!listBase || text.empty() || !const_cast<renderGL*>(this)->makeCurrentContext())
        return;
    glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_LIST_BIT);
    glColor4ub(static_cast<GLubyte>(red), static_cast<GLubyte>(green), static_cast<GLubyte>(blue),
               static_cast<GLubyte>(alpha));
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glRasterPos2i(x, y);
    glListBase(listBase);
    glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
    glPopAttrib();
}

void renderGL::addGlyphListsToDiscardList(std::uint32_t& listBase)
{
    if (listBase) {
        std::lock_guard lock(discardFonts.lock);
        discardFonts.names.push_back(listBase);
    }
    listBase = 0;
}

} // namespace VYR::RENDERING
