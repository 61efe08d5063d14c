// Cursors and icons: SDL's system cursors for the IDC_ ids, and the
// executable's CURSOR and ICON resources (PNG pictures, cursors with their hot
// spot) turned into SDL colour cursors and window icons.
#include "platform/image/codecs.h"
#include "platform/res/res.h"
#include "platform/win/errors.h"
#include "platform/win/styles.h"
#include "platform/window/registry.h"
#include "platform/window/window.h"

#include <SDL.h>

#include <cstdio>
#include <map>

namespace plat::window {

namespace {

// Resource handles sit above every system id (those are below 0x10000), so a
// handle tells a resource from a system cursor and the same resource always
// gives the same handle, as the system's shared cursors do.
constexpr HICON resourceCursorBase = 0x10000;
constexpr HICON resourceIconBase = 0x20000;
constexpr HICON resourceIdLimit = 0x10000;
// Cursor and icon pictures larger than this are refused.
constexpr int largestPicture = 256;

bool isResourceCursor(HCURSOR handle)
{
    return handle >= resourceCursorBase && handle < resourceCursorBase + resourceIdLimit;
}
bool isResourceIcon(HICON handle) { return handle >= resourceIconBase && handle < resourceIconBase + resourceIdLimit; }

// Collects a decoded PNG as 32-bit blue-green-red-alpha rows, top-down.
class bgraPicture : public image::frameSink {
public:
    bool beginFrame(int w, int h, int bitsPerPixel) override
    {
        if (w <= 0 || h <= 0 || w > largestPicture || h > largestPicture || bitsPerPixel != 32 || frames++ > 0)
            return false;
        width = w;
        height = h;
        pixels.assign(static_cast<std::size_t>(w) * h * 4, 0);
        return true;
    }
    std::uint8_t* row(int y) override { return &pixels[static_cast<std::size_t>(y) * width * 4]; }
    void setPalette(const std::uint8_t*, int) override { }
    void endFrame() override { }

    int width = 0;
    int height = 0;
    int frames = 0;
    std::vector<std::uint8_t> pixels;
};

// The picture of a CURSOR or ICON resource as an SDL surface (owning its
// pixels through the picture kept beside it); null with one console line.
struct resourcePicture {
    bgraPicture picture;
    SDL_Surface* surface = nullptr;
    ~resourcePicture()
    {
        if (surface)
            SDL_FreeSurface(surface);
    }
};

bool loadPicture(res::handle resource, resourcePicture& out)
{
    std::vector<image::propertyItem> properties;
    std::string reason;
    if (!image::decode(image::codec::png, res::data(resource), res::size(resource), out.picture, properties, reason)) {
        std::printf("window: resource %.*s %.*s is not a 32-bit PNG picture (%s)\n",
            static_cast<int>(res::type(resource).size()), res::type(resource).data(),
            static_cast<int>(res::name(resource).size()), res::name(resource).data(), reason.c_str());
        std::fflush(stdout);
        return false;
    }
    out.surface = SDL_CreateRGBSurfaceWithFormatFrom(out.picture.pixels.data(), out.picture.width, out.picture.height,
        32, out.picture.width * 4, SDL_PIXELFORMAT_BGRA32);
    return out.surface != nullptr;
}

HICON loadResource(unsigned id, const char* type, HICON base)
{
    if (id >= resourceIdLimit || !res::find(id, type)) {
        win::setLastError(win::ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    return base + id;
}

std::map<HCURSOR, SDL_Cursor*>& cursors()
{
    static std::map<HCURSOR, SDL_Cursor*> made;
    return made;
}

SDL_Cursor* makeCursor(HCURSOR handle)
{
    if (isResourceCursor(handle)) {
        const res::handle resource = res::find(static_cast<unsigned>(handle - resourceCursorBase), "CURSOR");
        resourcePicture picture;
        int hotX = 0, hotY = 0;
        res::hotSpot(resource, hotX, hotY);
        if (resource && loadPicture(resource, picture))
            if (SDL_Cursor* made = SDL_CreateColorCursor(picture.surface, hotX, hotY))
                return made;
        // An unusable picture shows the arrow.
    }
    SDL_SystemCursor kind = SDL_SYSTEM_CURSOR_ARROW;
    switch (handle) {
    case win::IDC_IBEAM:
        kind = SDL_SYSTEM_CURSOR_IBEAM;
        break;
    case win::IDC_WAIT:
        kind = SDL_SYSTEM_CURSOR_WAIT;
        break;
    case win::IDC_CROSS:
        kind = SDL_SYSTEM_CURSOR_CROSSHAIR;
        break;
    case win::IDC_SIZENWSE:
        kind = SDL_SYSTEM_CURSOR_SIZENWSE;
        break;
    case win::IDC_SIZENESW:
        kind = SDL_SYSTEM_CURSOR_SIZENESW;
        break;
    case win::IDC_SIZEWE:
        kind = SDL_SYSTEM_CURSOR_SIZEWE;
        break;
    case win::IDC_SIZENS:
        kind = SDL_SYSTEM_CURSOR_SIZENS;
        break;
    case win::IDC_SIZEALL:
        kind = SDL_SYSTEM_CURSOR_SIZEALL;
        break;
    case win::IDC_NO:
        kind = SDL_SYSTEM_CURSOR_NO;
        break;
    case win::IDC_HAND:
        kind = SDL_SYSTEM_CURSOR_HAND;
        break;
    default:
        break;
    }
    return SDL_CreateSystemCursor(kind);
}

} // namespace

HCURSOR loadCursorResource(unsigned id) { return loadResource(id, "CURSOR", resourceCursorBase); }

HICON loadIconResource(unsigned id) { return loadResource(id, "ICON", resourceIconBase); }

namespace detail {

void* sdlCursor(HCURSOR handle)
{
    auto& made = cursors();
    auto it = made.find(handle);
    if (it == made.end())
        it = made.emplace(handle, makeCursor(handle)).first;
    return it->second;
}

void showClassCursor(const WindowRecord& r)
{
    if (!r.sdl)
        return;
    if (const ClassRecord* c = findClass(r.className))
        SDL_SetCursor(static_cast<SDL_Cursor*>(sdlCursor(c->wc.cursor)));
}

void applyIcon(const WindowRecord& r, HICON icon)
{
    if (!r.sdl || !isResourceIcon(icon))
        return; // the stock icon: SDL's default
    const res::handle resource = res::find(static_cast<unsigned>(icon - resourceIconBase), "ICON");
    resourcePicture picture;
    if (resource && loadPicture(resource, picture))
        SDL_SetWindowIcon(r.sdl, picture.surface);
}

} // namespace detail

} // namespace plat::window
