// Texture and bitmap-font caches. A texture is uploaded with the format of
// its depth and sampled by its filter; the glyph lists are built from
// platform fonts. Fonts are used through their bitmapFont part (the GUI's
// font header is included for that conversion; nothing of the GUI library is
// called).
#include "engine/rendering/gl/renderGL.h"

#include "engine/rendering/texture.h"
#include "engine/rendering/font.h"
#include "engine/rendering/renderTarget.h"
#include "platform/font/font.h"

#include <GL/glew.h>

namespace VYR::RENDERING {

namespace {

// Bytes counted for a texture: b for filter 0, b + b/3 with mipmaps.
std::uint32_t countedBytes(const TEXTURE::texture& t)
{
    const std::uint32_t b = static_cast<std::uint32_t>(t.getColorBits() / 8) * static_cast<std::uint32_t>(t.getHeight())
        * static_cast<std::uint32_t>(t.getWidth());
    return t.getFilter() == TEXTURE::FILTER_NEAREST ? b : b + b / 3;
}

// Uploads level 0: 24 bits as BGR, 32 as BGRA, anything else as a 24-bit
// converted copy (its own bytes would be read past their end as RGB).
void uploadLevel0(const TEXTURE::texture& t, const void* pixels)
{
    const int bits = t.getColorBits();
    if (bits == 24 || bits == 32) {
        glTexImage2D(GL_TEXTURE_2D, 0, bits == 32 ? 4 : 3, t.getWidth(), t.getHeight(), 0,
            bits == 32 ? GL_BGRA_EXT : GL_BGR_EXT, GL_UNSIGNED_BYTE, pixels);
        return;
    }
    TEXTURE::img converted(t);
    converted.convertTo24Bit();
    glTexImage2D(GL_TEXTURE_2D, 0, 3, converted.getWidth(), converted.getHeight(), 0, GL_BGR_EXT, GL_UNSIGNED_BYTE,
        converted.getMemStart());
}

// The sampling filters of the texture bound to GL_TEXTURE_2D, with mipmaps
// made for filters 1 and 2; false for a filter outside the table.
bool setFilters(TEXTURE::FILTER filter)
{
    switch (filter) {
    case TEXTURE::FILTER_NEAREST:
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        return true;
    case TEXTURE::FILTER_LINEAR_MIPMAP_NEAREST:
    case TEXTURE::FILTER_LINEAR_MIPMAP_LINEAR:
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
            filter == TEXTURE::FILTER_LINEAR_MIPMAP_NEAREST ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
        if (glGenerateMipmapEXT)
            glGenerateMipmapEXT(GL_TEXTURE_2D);
        return true;
    }
    return false;
}

} // namespace

bool renderGL::cacheTexture(texture* t)
{
    if (!t || !makeCurrentContext())
        return false;
    discardTexture(t);
    t->glName = 0;
    t->secondName = 0;
    // Without mipmap generation the texture samples nearest.
    if (!glGenerateMipmapEXT && t->getFilter() != TEXTURE::FILTER_NEAREST)
        t->setFilter(TEXTURE::FILTER_NEAREST);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const TEXTURE::FILTER filter = t->getFilter();
    if (filter >= TEXTURE::FILTER_NEAREST && filter <= TEXTURE::FILTER_LINEAR_MIPMAP_LINEAR) {
        uploadLevel0(*t, t->getMemStart());
        setFilters(filter);
    }
    const GLfloat priority = t->getPriority();
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_PRIORITY, &priority);
    glBindTexture(GL_TEXTURE_2D, 0);
    t->glName = name;
    textureMemoryUsed += countedBytes(*t);
    return true;
}

bool renderGL::updateTexture(texture* t, const void* pixels)
{
    if (!t || !makeCurrentContext())
        return false;
    const int bits = t->getColorBits();
    // Foreign pixels of another depth cannot be converted: their layout is the caller's.
    if (bits != 24 && bits != 32 && pixels != t->getMemStart())
        return false;
    glBindTexture(GL_TEXTURE_2D, t->glName);
    uploadLevel0(*t, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

bool renderGL::updateTexture(texture* t) { return t && updateTexture(t, t->getMemStart()); }

bool renderGL::discardTexture(texture* t)
{
    if (!t || !makeCurrentContext())
        return false;
    if (!t->glName || !glIsTexture(t->glName)) {
        t->glName = 0;
        return false;
    }
    GLuint name = t->glName;
    glDeleteTextures(1, &name);
    t->glName = 0;
    textureMemoryUsed -= countedBytes(*t);
    return true;
}

void renderGL::addTextureToDiscardList(texture* t)
{
    if (!t)
        return;
    std::lock_guard lock(discardTextures.lock);
    discardTextures.names.push_back(t->glName);
    t->glName = 0;
}

void renderGL::bindTexture(TEXTURE::texture* t) { glBindTexture(GL_TEXTURE_2D, t ? t->glName : 0); }
bool renderGL::isRenderTargetTexture(const TEXTURE::texture* t) const { return t && t->renderTargetTexture; }
void renderGL::applyTextureFilter(TEXTURE::texture* t)
{
    if (t)
        setFilters(t->getFilter());
}

bool renderGL::cacheFramebuffer(renderTargetOnTexture* rt, TEXTURE::texture* t)
{
    if (!t || (!t->isCached() && !t->cache()))
        return false;
    return attachFramebuffer(rt, t->glName, t->getWidth(), t->getHeight());
}

// Fonts reach the back end through their bitmapFont part only.
bool renderGL::createFont(font* f)
{
    const bitmapFont* b = f;
    return b && !b->getFontName().empty() && b->getFontSize() != 0;
}

bool renderGL::cacheFont(font* f)
{
    bitmapFont* b = f;
    if (!b || !makeCurrentContext())
        return false;
    // Lists made before (by this renderer or another) are not leaked.
    if (b->cached && b->listOwner)
        b->listOwner->addFontToDiscardList(f);
    std::unique_ptr<plat::font::face> opened;
    const plat::font::face* glyphs = b->getGlyphFace();
    if (!glyphs) {
        opened = plat::font::face::open(b->getFontName(), b->getFontSize(), b->isBold(), b->isItalic());
        glyphs = opened.get();
    }
    std::uint32_t base = 0;
    if (!glyphs || !cacheGlyphLists(*glyphs, base))
        return false;
    b->listBase = base;
    b->cached = true;
    b->listOwner = this;
    return true;
}

bool renderGL::isCachedFont(const font* f) const
{
    const bitmapFont* b = f;
    return b && b->cached;
}

bool renderGL::discardFont(font* f)
{
    bitmapFont* b = f;
    if (!b)
        return false;
    if (b->cached && b->listBase && makeCurrentContext())
        glDeleteLists(b->listBase, 256);
    b->listBase = 0;
    b->cached = false;
    b->listOwner = nullptr;
    return true;
}

void renderGL::renderText(
    const font* f, const std::string& text, int x, int y, int red, int green, int blue, int alpha) const
{
    const bitmapFont* b = f;
    if (b && b->cached)
        renderGlyphLists(b->listBase, text, x, y, red, green, blue, alpha);
}

void renderGL::addFontToDiscardList(font* f)
{
    bitmapFont* b = f;
    if (!b)
        return;
    if (b->cached)
        addGlyphListsToDiscardList(b->listBase);
    b->listBase = 0;
    b->cached = false;
    b->listOwner = nullptr;
}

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

void renderGL::renderGlyphLists(
    std::uint32_t listBase, const std::string& text, int x, int y, int red, int green, int blue, int alpha) const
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
