// GPU copies of vertex and index buffers and render targets, drawing, and
// the discard lists. A cache replaces an existing GPU object; names are
// checked with glIsBufferARB before deletion, so stale or zero names are
// harmless. The memory counters grow on caching and shrink on explicit
// discarding; the discard lists leave them alone. A buffer the driver does
// not take (glGetError after glBufferData) is deleted again and its name
// left 0, so that nothing draws from a buffer without storage.
#include "engine/rendering/gl/renderGL.h"

#include "engine/rendering/indexBuffer.h"
#include "engine/rendering/renderTarget.h"
#include "engine/rendering/vertexBuffer.h"
#include "engine/rendering/vertexDeclaration.h"

#include <GL/glew.h>

#include <array>
#include <atomic>

namespace VYR::RENDERING {

namespace {

using VD = vertexDeclaration;

constexpr std::array<GLenum, 6> primitiveTable{
    GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};

bool primitiveOf(renderer::DRAW_MODE mode, GLenum& out)
{
    const int i = static_cast<int>(mode);
    if (i < 0 || i >= static_cast<int>(primitiveTable.size()))
        return false;
    out = primitiveTable[static_cast<std::size_t>(i)];
    return true;
}

unsigned bytesOf(VD::VERTEX_COMPONENTS c)
{
    unsigned values = 0, bytes = 0;
    VD::getComponentSize(c, values, bytes);
    return bytes;
}

// The slot of c in the buffer, -1 when absent or out of range.
int slotOf(const vertexBuffer* vb, vertexComponents c)
{
    if (!vb)
        return -1;
    const int p = vb->getDeclaration().getVertexComponentPosition(static_cast<VD::VERTEX_COMPONENTS>(c));
    return p >= 0 && static_cast<unsigned>(p) < vb->getSlotCount() ? p : -1;
}

enum class clientArray { vertex, normal, colour, texture, none };

clientArray arrayOf(VD::VERTEX_COMPONENTS c)
{
    switch (c) {
    case VD::VC_POS2F:
    case VD::VC_POS3F:
    case VD::VC_POS4F:
        return clientArray::vertex;
    case VD::VC_NOR3F:
    case VD::VC_TAN3F:
    case VD::VC_BIN3F:
        return clientArray::normal; // tangents and binormals share the normal array
    case VD::VC_COL4B:
        return clientArray::colour;
    default:
        return VD::textureSetOf(c) >= 0 ? clientArray::texture : clientArray::none;
    }
}

GLenum clientStateOf(clientArray a)
{
    switch (a) {
    case clientArray::vertex:
        return GL_VERTEX_ARRAY;
    case clientArray::normal:
        return GL_NORMAL_ARRAY;
    case clientArray::colour:
        return GL_COLOR_ARRAY;
    default:
        return GL_TEXTURE_COORD_ARRAY;
    }
}

// Selects the client texture unit of a texture-coordinate component.
void selectClientUnit(VD::VERTEX_COMPONENTS c)
{
    const int set = VD::textureSetOf(c);
    if (set >= 0)
        glClientActiveTextureARB(GL_TEXTURE0_ARB + static_cast<GLenum>(set));
}

void setPointer(VD::VERTEX_COMPONENTS c, const void* pointer)
{
    unsigned values = 0, bytes = 0;
    VD::getComponentSize(c, values, bytes);
    switch (arrayOf(c)) {
    case clientArray::vertex:
        glVertexPointer(static_cast<GLint>(values), GL_FLOAT, 0, pointer);
        break;
    case clientArray::normal:
        glNormalPointer(GL_FLOAT, 0, pointer);
        break;
    case clientArray::colour:
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, pointer);
        break;
    case clientArray::texture:
        glTexCoordPointer(static_cast<GLint>(values), GL_FLOAT, 0, pointer);
        break;
    case clientArray::none:
        break;
    }
}

// Uploads of at least this many bytes are refused as the driver refuses a
// buffer it cannot allocate; 0 refuses none (renderGL::refuseUploadsFrom).
std::atomic<std::size_t> refusedFrom{0};

} // namespace

void renderGL::refuseUploadsFrom(std::size_t bytes) { refusedFrom.store(bytes); }

bool renderGL::fillBufferObject(std::uint32_t& name, unsigned bytes, const void* data)
{
    // Errors that earlier calls left are theirs, not this upload's.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glGenBuffersARB(1, &name);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, bytes, data, GL_DYNAMIC_DRAW_ARB);
    GLenum error = glGetError();
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    const std::size_t refused = refusedFrom.load();
    if (error == GL_NO_ERROR && refused != 0 && bytes >= refused)
        error = GL_OUT_OF_MEMORY;
    uploadOutOfMemory = error == GL_OUT_OF_MEMORY;
    if (error == GL_NO_ERROR)
        return true;
    glDeleteBuffersARB(1, &name);
    name = 0;
    return false;
}

// ---- vertex declarations --------------------------------------------------------------

bool renderGL::cacheVertexDeclaration(vertexDeclaration* d) { return d && d->size() > 0; }
bool renderGL::isCachedVertexDeclaration(const vertexDeclaration*) const { return true; }
bool renderGL::discardVertexDeclaration(vertexDeclaration*) { return true; }

// ---- index buffers --------------------------------------------------------------------

bool renderGL::cacheIndexBuffer(indexBuffer* ib, unsigned int* indices, unsigned count)
{
    uploadOutOfMemory = false;
    if (!ib || !makeCurrentContext())
        return false;
    discardIndexBuffer(ib);
    ib->indexCount = count;
    ib->indexType = indexBuffer::IB_32BIT;
    const unsigned bytes = count * 4u;
    if (vertexProcessing == VP_BUFFER_OBJECTS) {
        if (!fillBufferObject(ib->glName, bytes, indices)) {
            ib->indexCount = 0;
            return false;
        }
    } else {
        ib->setData(bytes, indices);
    }
    geometryMemoryUsed += bytes;
    return true;
}

bool renderGL::cacheIndexBuffer(indexBuffer* ib, unsigned short* indices, unsigned count)
{
    uploadOutOfMemory = false;
    if (!ib || !makeCurrentContext())
        return false;
    // As the 32-bit form: the old buffer's bytes leave the counter with it
    // (replacing it in place kept them counted on every re-upload).
    discardIndexBuffer(ib);
    ib->indexCount = count;
    ib->indexType = indexBuffer::IB_16BIT;
    const unsigned bytes = count * 2u;
    if (vertexProcessing == VP_BUFFER_OBJECTS) {
        if (!fillBufferObject(ib->glName, bytes, indices)) {
            ib->indexCount = 0;
            return false;
        }
    } else {
        ib->setData(bytes, indices);
    }
    geometryMemoryUsed += bytes;
    return true;
}

bool renderGL::isCachedIndexBuffer(const indexBuffer* ib) const
{
    if (!ib || !const_cast<renderGL*>(this)->makeCurrentContext())
        return false;
    if (vertexProcessing == VP_BUFFER_OBJECTS)
        return ib->glName && glIsBufferARB(ib->glName);
    return !ib->indexData.empty();
}

bool renderGL::discardIndexBuffer(indexBuffer* ib)
{
    if (!ib || !makeCurrentContext())
        return false;
    const unsigned bytes = ib->indexCount * (ib->indexType == indexBuffer::IB_32BIT ? 4u : 2u);
    if (vertexProcessing == VP_BUFFER_OBJECTS) {
        if (ib->glName && glIsBufferARB(ib->glName)) {
            glDeleteBuffersARB(1, &ib->glName);
            geometryMemoryUsed -= bytes;
        }
    } else if (!ib->indexData.empty()) {
        ib->clearData();
        geometryMemoryUsed -= bytes;
    }
    ib->glName = 0;
    return true;
}

// ---- vertex buffers -------------------------------------------------------------------

bool renderGL::cacheVertexBufferElement(vertexBuffer* vb, vertexComponents component, void* data, unsigned count)
{
    uploadOutOfMemory = false;
    const int p = slotOf(vb, component);
    if (!vb || vb->getDeclaration().size() == 0 || !data || count == 0 || p < 0 || !makeCurrentContext())
        return false;
    const auto c = static_cast<VD::VERTEX_COMPONENTS>(component);
    const auto slot = static_cast<unsigned>(p);
    const unsigned oldCount = vb->componentCounts[slot];
    vb->componentCounts[slot] = count;
    const unsigned size = bytesOf(c) * count;
    if (vertexProcessing == VP_BUFFER_OBJECTS) {
        std::uint32_t& id = vb->componentIds[slot];
        if (id && glIsBufferARB(id)) {
            glDeleteBuffersARB(1, &id);
            geometryMemoryUsed -= bytesOf(c) * oldCount;
        }
        id = 0;
        if (!fillBufferObject(id, size, data)) {
            vb->componentCounts[slot] = 0;
            return false;
        }
    } else {
        if (!vb->componentArrays[slot].empty())
            geometryMemoryUsed -= static_cast<unsigned>(vb->componentArrays[slot].size());
        vb->setData(slot, size, data);
    }
    geometryMemoryUsed += size;
    return true;
}

bool renderGL::isCachedVertexBuffer(const vertexBuffer* vb) const
{
    if (!vb || vb->getDeclaration().size() == 0 || vb->getSlotCount() == 0)
        return false;
    if (!const_cast<renderGL*>(this)->makeCurrentContext())
        return false;
    for (unsigned i = 0; i < vb->getSlotCount(); ++i) {
        const bool cached = vertexProcessing == VP_BUFFER_OBJECTS
            ? vb->componentIds[i] && glIsBufferARB(vb->componentIds[i])
            : !vb->componentArrays[i].empty();
        if (!cached)
            return false;
    }
    return true;
}

bool renderGL::isCachedVertexBufferElement(const vertexBuffer* vb, vertexComponents component) const
{
    const int p = slotOf(vb, component);
    if (p < 0 || !const_cast<renderGL*>(this)->makeCurrentContext())
        return false;
    const auto slot = static_cast<unsigned>(p);
    if (vertexProcessing == VP_BUFFER_OBJECTS)
        return vb->componentIds[slot] && glIsBufferARB(vb->componentIds[slot]);
    return !vb->componentArrays[slot].empty();
}

bool renderGL::discardVertexBufferElement(vertexBuffer* vb, vertexComponents component)
{
    const int p = slotOf(vb, component);
    if (p < 0 || !makeCurrentContext())
        return false;
    const auto slot = static_cast<unsigned>(p);
    const unsigned bytes = bytesOf(static_cast<VD::VERTEX_COMPONENTS>(component)) * vb->componentCounts[slot];
    if (vertexProcessing == VP_BUFFER_OBJECTS) {
        std::uint32_t& id = vb->componentIds[slot];
        if (id && glIsBufferARB(id)) {
            glDeleteBuffersARB(1, &id);
            geometryMemoryUsed -= bytes;
        }
        id = 0;
    } else if (!vb->componentArrays[slot].empty()) {
        vb->clearData(slot);
        geometryMemoryUsed -= bytes;
    }
    return true;
}

bool renderGL::discardVertexBuffer(vertexBuffer* vb)
{
    if (!vb)
        return false;
    for (unsigned i = 0; i < vb->getSlotCount(); ++i)
        discardVertexBufferElement(vb, vb->getDeclaration().getVertexComponent(i));
    return true;
}

bool renderGL::lockVertexBufferElement(vertexBuffer* vb, vertexComponents component, void*& data)
{
    data = nullptr;
    const int p = slotOf(vb, component);
    if (p < 0 || !makeCurrentContext())
        return false;
    const auto slot = static_cast<unsigned>(p);
    if (vertexProcessing == VP_BUFFER_OBJECTS) {
        if (!vb->componentIds[slot] || !glIsBufferARB(vb->componentIds[slot]))
            return false;
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, vb->componentIds[slot]);
        data = glMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_READ_WRITE_ARB);
        return data != nullptr;
    }
    data = vb->componentArrays[slot].data();
    return true;
}

bool renderGL::unlockVertexBufferElement(vertexBuffer* vb, vertexComponents component)
{
    const int p = slotOf(vb, component);
    if (p < 0 || !makeCurrentContext())
        return false;
    if (vertexProcessing == VP_BUFFER_OBJECTS) {
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, vb->componentIds[static_cast<unsigned>(p)]);
        glUnmapBufferARB(GL_ARRAY_BUFFER_ARB);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    }
    return true;
}

// ---- drawing --------------------------------------------------------------------------

bool renderGL::setVertexDeclaration(const vertexDeclaration* d)
{
    if (!d || !makeCurrentContext())
        return false;
    const auto next = static_cast<std::uint32_t>(d->getMaskComponent());
    for (int i = 0; i < vertexDeclaration::componentKinds; ++i) {
        const std::uint32_t bit = 0x400u << i;
        if (!(enabledComponents & bit) || (next & bit))
            continue;
        const auto c = static_cast<VD::VERTEX_COMPONENTS>(bit);
        selectClientUnit(c);
        const GLenum state = clientStateOf(arrayOf(c));
        glEnableClientState(state);
        if (vertexProcessing == VP_BUFFER_OBJECTS)
            glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        else
            setPointer(c, nullptr);
        glDisableClientState(state);
    }
    enabledComponents = next;
    return true;
}

bool renderGL::setVertexBuffer(const vertexBuffer* vb)
{
    if (!vb || !makeCurrentContext())
        return false;
    const vertexDeclaration& d = vb->getDeclaration();
    // A component that holds nothing would have GL read from address 0.
    for (unsigned i = 0; i < vb->getSlotCount(); ++i)
        if (vertexProcessing == VP_BUFFER_OBJECTS ? vb->componentIds[i] == 0 : vb->componentArrays[i].empty())
            return false;
    for (unsigned i = 0; i < vb->getSlotCount(); ++i) {
        const VD::VERTEX_COMPONENTS c = d.getVertexComponent(i);
        selectClientUnit(c);
        glEnableClientState(clientStateOf(arrayOf(c)));
        if (vertexProcessing == VP_BUFFER_OBJECTS) {
            glBindBufferARB(GL_ARRAY_BUFFER_ARB, vb->componentIds[i]);
            setPointer(c, nullptr);
        } else {
            setPointer(c, vb->componentArrays[i].data());
        }
    }
    return true;
}

bool renderGL::draw(DRAW_MODE mode, unsigned first, unsigned count)
{
    GLenum primitive;
    if (!primitiveOf(mode, primitive) || !makeCurrentContext())
        return false;
    glDrawArrays(primitive, static_cast<GLint>(first), static_cast<GLsizei>(count));
    return true;
}

bool renderGL::renderGeometry(
    const vertexDeclaration* d, const vertexBuffer* vb, DRAW_MODE mode, unsigned first, unsigned count)
{
    if (!setVertexDeclaration(d) || !setVertexBuffer(vb))
        return false;
    return draw(mode, first, count);
}

bool renderGL::setIndexBuffer(const indexBuffer* ib, DRAW_MODE mode, unsigned, unsigned indexCount)
{
    return drawIndices(ib, mode, 0, indexCount);
}

bool renderGL::drawIndices(const indexBuffer* ib, DRAW_MODE mode, unsigned first, unsigned count)
{
    GLenum primitive;
    if (!ib || !primitiveOf(mode, primitive) || !makeCurrentContext())
        return false;
    // Never more indices than the buffer holds, nor any from an empty one.
    const bool held = vertexProcessing == VP_BUFFER_OBJECTS ? ib->glName != 0 : !ib->indexData.empty();
    if (!held || first > ib->indexCount || count > ib->indexCount - first)
        return false;
    const bool wide = ib->indexType == indexBuffer::IB_32BIT;
    const GLenum type = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    const std::size_t offset = std::size_t(first) * (wide ? 4 : 2);
    if (vertexProcessing == VP_BUFFER_OBJECTS) {
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, ib->glName);
        glDrawElements(primitive, static_cast<GLsizei>(count), type, reinterpret_cast<const void*>(offset));
    } else {
        glDrawElements(primitive, static_cast<GLsizei>(count), type, ib->indexData.data() + offset);
    }
    return true;
}

bool renderGL::renderIndexedGeometry(
    const vertexDeclaration* d, const vertexBuffer* vb, const indexBuffer* ib, DRAW_MODE mode, unsigned indexCount)
{
    if (!setVertexDeclaration(d) || !setVertexBuffer(vb))
        return false;
    return setIndexBuffer(ib, mode, vb->getNum(d->whichVertexComponentPOS()), indexCount);
}

bool renderGL::renderIndexedGeometryRange(const vertexDeclaration* d, const vertexBuffer* vb, const indexBuffer* ib,
    DRAW_MODE mode, unsigned first, unsigned count)
{
    if (!setVertexDeclaration(d) || !setVertexBuffer(vb))
        return false;
    return drawIndices(ib, mode, first, count);
}

bool renderGL::renderIndexedGeometry(const vertexDeclaration* d, const vertexBuffer* vb, const indexBuffer* buffers,
    unsigned bufferCount, DRAW_MODE mode, const unsigned* indexCounts)
{
    if (!setVertexDeclaration(d) || !setVertexBuffer(vb))
        return false;
    const unsigned vertexCount = vb->getNum(d->whichVertexComponentPOS());
    for (unsigned i = 0; i < bufferCount; ++i)
        if (!setIndexBuffer(&buffers[i], mode, vertexCount, indexCounts[i]))
            return false;
    return true;
}

// ---- render targets on textures ---------------------------------------------------------

bool renderGL::cacheRenderTargetOnTexture(renderTargetOnTexture* rt)
{
    if (!rt || !isSupportRenderTargetOnTexture())
        return false;
    TEXTURE::texture* texture = rt->getTexture();
    if (!texture) // nothing connected to draw into
        return false;
    return cacheFramebuffer(rt, texture);
}

bool renderGL::isCachedRenderTargetOnTexture(const renderTargetOnTexture* rt) const
{
    return rt && rt->framebuffer != 0 && rt->depthBuffer != 0;
}

bool renderGL::discardRenderTargetOnTexture(renderTargetOnTexture* rt)
{
    if (!rt || !isSupportRenderTargetOnTexture())
        return false;
    if (rt->framebuffer)
        glDeleteFramebuffersEXT(1, &rt->framebuffer);
    if (rt->depthBuffer)
        glDeleteRenderbuffersEXT(1, &rt->depthBuffer);
    rt->framebuffer = 0;
    rt->depthBuffer = 0;
    return true;
}

bool renderGL::attachFramebuffer(renderTargetOnTexture* rt, std::uint32_t textureName, int width, int height)
{
    if (!rt || !textureName || width <= 0 || height <= 0 || !isSupportRenderTargetOnTexture())
        return false;
    discardRenderTargetOnTexture(rt);
    glGenFramebuffersEXT(1, &rt->framebuffer);
    glGenRenderbuffersEXT(1, &rt->depthBuffer);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rt->depthBuffer);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, rt->framebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, textureName, 0);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, rt->depthBuffer);
    const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        // An incomplete framebuffer would draw nothing and say nothing.
        discardRenderTargetOnTexture(rt);
        return false;
    }
    return true;
}

// ---- discard lists ----------------------------------------------------------------------

void renderGL::addVertexDeclarationToDiscardList(vertexDeclaration*) { }

void renderGL::addVertexBufferToDiscardList(vertexBuffer* vb)
{
    if (!vb)
        return;
    std::lock_guard lock(discardVertexBuffers.lock);
    for (unsigned i = 0; i < vb->getSlotCount(); ++i) {
        if (vertexProcessing == VP_BUFFER_OBJECTS) {
            discardVertexBuffers.names.push_back(vb->componentIds[i]);
            vb->componentIds[i] = 0;
        } else if (!vb->componentArrays[i].empty()) {
            // The drawing thread may still draw from it: freed there.
            discardVertexBuffers.arrays.push_back(std::move(vb->componentArrays[i]));
            vb->componentArrays[i].clear();
        }
    }
}

void renderGL::addIndexBufferToDiscardList(indexBuffer* ib)
{
    if (!ib)
        return;
    std::lock_guard lock(discardIndexBuffers.lock);
    if (vertexProcessing == VP_BUFFER_OBJECTS) {
        if (ib->glName) {
            discardIndexBuffers.names.push_back(ib->glName);
            ib->glName = 0;
        }
    } else if (!ib->indexData.empty()) {
        discardIndexBuffers.arrays.push_back(std::move(ib->indexData));
        ib->indexData.clear();
    }
}

void renderGL::emptyDiscardList()
{
    if (!makeCurrentContext())
        return;
    {
        std::lock_guard lock(discardTextures.lock);
        for (GLuint name : discardTextures.names)
            if (name && glIsTexture(name))
                glDeleteTextures(1, &name);
        discardTextures.names.clear();
    }
    {
        std::lock_guard lock(discardVertexBuffers.lock);
        for (GLuint name : discardVertexBuffers.names) {
            if (name && glIsBufferARB(name)) {
                glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
                glDeleteBuffersARB(1, &name);
            }
        }
        discardVertexBuffers.names.clear();
        discardVertexBuffers.arrays.clear();
    }
    {
        std::lock_guard lock(discardIndexBuffers.lock);
        for (GLuint name : discardIndexBuffers.names)
            if (name && glIsBufferARB(name))
                glDeleteBuffersARB(1, &name);
        discardIndexBuffers.names.clear();
        discardIndexBuffers.arrays.clear();
    }
    {
        std::lock_guard lock(discardFonts.lock);
        for (GLuint base : discardFonts.names)
            if (base)
                glDeleteLists(base, 256);
        discardFonts.names.clear();
    }
}

} // namespace VYR::RENDERING
