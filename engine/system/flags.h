// A set of bit flags in one integer: 64-bit (`long long`), `int`, `short` or
// `signed char`. Flag arguments are `int` in every width: they are cut to the
// low bits of a narrower mask and sign-extended for the 64-bit one. What each
// bit means belongs to the user.
//
// A plain value without a virtual table, so a flags<signed char> per face of a
// mesh takes one byte.
#pragma once

#include <type_traits>

namespace VYR::SYSTEM {

template <class T> class flags {
    static_assert(std::is_integral_v<T> && std::is_signed_v<T>, "flags hold a signed integer");
    // The width tests run in: int for the narrow masks (widened with their
    // sign), the mask's own type for the 64-bit one.
    using wide = std::common_type_t<T, int>;

public:
    flags() = default;
    flags(int m) : mask(static_cast<T>(m)) { }

    // True when the mask and f share a set bit.
    bool isFlagSet(int f) const { return (static_cast<wide>(mask) & static_cast<wide>(f)) != 0; }
    bool isNotFlagSet(int f) const { return !isFlagSet(f); }
    // True when every bit of f is set (so true for 0).
    bool areFlagsSet(T f) const { return static_cast<T>(mask & f) == f; }

    void setFlag(int f) { mask = static_cast<T>(mask | static_cast<T>(f)); }
    void setFlag(int f, bool on) { on ? setFlag(f) : clearFlag(f); }
    void clearFlag(int f) { mask = static_cast<T>(mask & static_cast<T>(~static_cast<T>(f))); }
    void clearAllFlags() { mask = 0; }
    void setMask(int m) { mask = static_cast<T>(m); }
    T getMask() const { return mask; }

    bool operator==(const flags& other) const { return mask == other.mask; }

protected:
    T mask = 0;
};

} // namespace VYR::SYSTEM
