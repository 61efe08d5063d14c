/*
 * Looks up resources in two places, a constant table and a locked map of overlays added at run
 * time, behind one kind of handle. The top bit of a handle tells them apart; the rest is an
 * overlay's serial or a table index plus one. The find functions make handles, and the accessors
 * for size, bytes, name and type try builtIn first, then withOverlay.
 */
#include "platform/res/res.h"

#include "platform/res/name.h"
#include "platform/res/table.h"

#include <map>
#include <mutex>
#include <string>

namespace plat::res {

namespace {

// The overlay with serial 5 has handle 0x80000005; the third table entry has handle 3.
constexpr handle overlayBit = 0x80000000u;

struct overlayEntry {
    std::string name;
    std::string type;
    const unsigned char* bytes;
    std::uint32_t size;
};

struct overlays {
    std::mutex lock;
    std::map<std::uint32_t, overlayEntry> entries; // by serial, newest last
    std::uint32_t nextSerial = 1;
};

overlays& overlayStore()
{
    // Made on first use, so an overlay in static storage finds it ready and is destroyed before
    // it.
    static overlays store;
    return store;
}

const generated::entry* builtIn(handle h)
{
    if (h == 0 || (h & overlayBit) || h > generated::tableSize)
        return nullptr;
    return &generated::table[h - 1];
}

// Calls f under the lock, with null when h names no live overlay. f must not call back into the
// store, as the mutex is not recursive. A view or pointer that f returns is used after the lock is
// released, so the overlay must still be alive then.
template <class F> auto withOverlay(handle h, F f) -> decltype(f(static_cast<const overlayEntry*>(nullptr)))
{
    auto& store = overlayStore();
    std::lock_guard<std::mutex> guard(store.lock);
    if (!(h & overlayBit))
        return f(nullptr);
    auto it = store.entries.find(h & ~overlayBit);
    return f(it == store.entries.end() ? nullptr : &it->second);
}

} // namespace

handle find(std::string_view name, std::string_view type)
{
    {
        auto& store = overlayStore();
        std::lock_guard<std::mutex> guard(store.lock);
        // Serials grow, so walking backwards lets the newest overlay hide older ones of the same
        // name.
        for (auto it = store.entries.rbegin(); it != store.entries.rend(); ++it)
            if (sameName(it->second.name, name) && sameName(it->second.type, type))
                return overlayBit | it->first;
    }
    for (std::size_t i = 0; i < generated::tableSize; ++i) {
        const auto& e = generated::table[i];
        if (sameName(e.name, name) && sameName(e.type, type))
            return static_cast<handle>(i + 1);
    }
    return 0;
}

handle find(unsigned id, std::string_view type)
{
    // Appended rather than "#" + to_string: GCC 12 sees a memcpy of an
    // impossible size in the inlined operator+ and warns.
    std::string name(1, '#');
    name += std::to_string(id);
    return find(name, type);
}

std::uint32_t size(handle h)
{
    if (const auto* e = builtIn(h))
        return e->size;
    return withOverlay(h, [](const overlayEntry* o) { return o ? o->size : 0u; });
}

const unsigned char* data(handle h)
{
    if (const auto* e = builtIn(h))
        return e->bytes;
    return withOverlay(h, [](const overlayEntry* o) { return o ? o->bytes : nullptr; });
}

std::string_view name(handle h)
{
    if (const auto* e = builtIn(h))
        return e->name;
    // The overlay's string lives as long as the overlay, as its bytes do.
    return withOverlay(h, [](const overlayEntry* o) { return o ? std::string_view(o->name) : std::string_view(); });
}

std::string_view type(handle h)
{
    if (const auto* e = builtIn(h))
        return e->type;
    return withOverlay(h, [](const overlayEntry* o) { return o ? std::string_view(o->type) : std::string_view(); });
}

bool hotSpot(handle h, int& x, int& y)
{
    // Overlays carry no hot spot: their handles give false and leave x and y untouched.
    const auto* e = builtIn(h);
    if (!e || e->hotX < 0)
        return false;
    x = e->hotX;
    y = e->hotY;
    return true;
}

overlay::overlay(std::string_view name, std::string_view type, const void* bytes, std::uint32_t size)
{
    auto& store = overlayStore();
    std::lock_guard<std::mutex> guard(store.lock);
    serial_ = store.nextSerial++;
    store.entries.emplace(
        serial_, overlayEntry{std::string(name), std::string(type), static_cast<const unsigned char*>(bytes), size});
}

overlay::~overlay()
{
    auto& store = overlayStore();
    std::lock_guard<std::mutex> guard(store.lock);
    store.entries.erase(serial_);
}

} // namespace plat::res
