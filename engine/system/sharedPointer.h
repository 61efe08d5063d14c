// Reference-counted owner of heap objects with a virtual destructor. The count
// lives in a small block allocated beside the object, so any object can be
// shared without a base class of its own. Two shared pointers are equal when
// they hold the same object through the same count block.
//
// The count is atomic, so holders on different threads may copy and release
// their own shared pointers to one object; one shared pointer object itself
// is not to be changed from two threads at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace VYR::SYSTEM {

// Deletion policy: plain delete, which runs the object's virtual destructor.
template <class T> struct default_deleter {
    void operator()(T* object) const { delete object; }
};

// The count block of one shared object; a new block counts one holder.
struct sharedCount {
    virtual ~sharedCount() = default;
    std::atomic<std::int32_t> count{1};
};

template <class T, class D = default_deleter<T>> class sharedPointer {
public:
    using ref_info = sharedCount;

    // --- construction, copy, destruction ---------------------------------
    sharedPointer() = default;
    // Takes ownership of object with a new count of one; null gives an empty
    // shared pointer.
    explicit sharedPointer(T* object) { attach(object); }
    sharedPointer(const sharedPointer& other) { share(other); }
    sharedPointer(sharedPointer&& other) noexcept
        : pointer(std::exchange(other.pointer, nullptr))
        , counter(std::exchange(other.counter, nullptr))
    {
    }
    // Shares an object held as a derived type (delegate1 as delegate, ...).
    template <class U, class E, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    sharedPointer(const sharedPointer<U, E>& other) : pointer(other.pointer)
                                                    , counter(other.counter)
    {
        if (pointer)
            counter->count.fetch_add(1, std::memory_order_relaxed);
    }
    ~sharedPointer() { release(); }

    sharedPointer& operator=(const sharedPointer& other)
    {
        if (this != &other) {
            release();
            share(other);
        }
        return *this;
    }
    sharedPointer& operator=(sharedPointer&& other) noexcept
    {
        if (this != &other) {
            release();
            pointer = std::exchange(other.pointer, nullptr);
            counter = std::exchange(other.counter, nullptr);
        }
        return *this;
    }
    // Releases the held object, then takes ownership of object (null: empty).
    sharedPointer& operator=(T* object)
    {
        release();
        attach(object);
        return *this;
    }

    // --- the three primitive steps ----------------------------------------
    // Holds what other holds, one more holder. Does not release first.
    void share(const sharedPointer& other)
    {
        pointer = other.pointer;
        counter = other.counter;
        if (pointer)
            counter->count.fetch_add(1, std::memory_order_relaxed);
    }
    // Holds object with a new count of one; null does nothing. Does not
    // release first. Attach an object once: further holders share.
    void attach(T* object)
    {
        if (!object)
            return;
        pointer = object;
        try {
            counter = new ref_info;
        } catch (...) {
            pointer = nullptr;
            D()(object);
            throw;
        }
    }
    // Drops this holder; the last one deletes the object, then the block.
    // Leaves the shared pointer empty.
    void release()
    {
        if (!counter)
            return;
        if (counter->count.fetch_sub(1, std::memory_order_acq_rel) - 1 <= 0) {
            if (pointer)
                D()(pointer);
            delete counter;
        }
        pointer = nullptr;
        counter = nullptr;
    }

    // --- access ------------------------------------------------------------
    T* get() const { return pointer; }
    T* operator->() const { return pointer; }
    T& operator*() const { return *pointer; }
    explicit operator bool() const { return pointer != nullptr; }
    bool isEmpty() const { return pointer == nullptr; }
    // Holders of the object, 0 when empty.
    std::int32_t useCount() const { return counter ? counter->count.load(std::memory_order_relaxed) : 0; }

    // Same object through the same count block (or both empty).
    template <class U, class E> bool operator==(const sharedPointer<U, E>& other) const
    {
        return pointer == other.pointer && counter == other.counter;
    }

    T* pointer = nullptr;
    ref_info* counter = nullptr;
};

} // namespace VYR::SYSTEM
