// Resources of the executable: the files listed in resources/resources.txt,
// compiled in at build time by tools/resgen and found again by name and type.
// Names and types compare without regard to ASCII letter case, and "#n"
// names the numeric id n ("#2000" and "#02000" are one id). The bytes are
// static: they stay valid for the whole process and are never released.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/res/name.h"

namespace plat::res {

// A found resource: its position in the table plus one; 0 means none.
using handle = std::uint32_t;

// The resource of that name and type, or 0. Resources added by a live
// `overlay` are found before the built-in ones.
handle find(std::string_view name, std::string_view type);
// The resource with numeric id `id` and that type, or 0.
handle find(unsigned id, std::string_view type);

// Size in bytes and first byte of a resource; 0 and null for handle 0.
std::uint32_t size(handle h);
const unsigned char* data(handle h);

// Name and type as the manifest spells them; empty for handle 0.
std::string_view name(handle h);
std::string_view type(handle h);

// The hot spot of a cursor resource; false when the manifest gives none.
bool hotSpot(handle h, int& x, int& y);

// Adds one resource for the lifetime of the object, found before the
// built-in ones: tests use it to put their own archive or descriptor in
// place of a shipped one. The bytes are the caller's and must outlive it;
// handles of an overlay find nothing once it is gone.
class overlay {
public:
    overlay(std::string_view name, std::string_view type, const void* bytes, std::uint32_t size);
    ~overlay();
    overlay(const overlay&) = delete;
    overlay& operator=(const overlay&) = delete;

private:
    std::uint32_t serial_;
};

} // namespace plat::res
