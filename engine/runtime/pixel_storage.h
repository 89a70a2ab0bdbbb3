// Storage for large pixel blocks that are written whole right after they
// are made. A std::vector zero-fills what resize() adds; for a picture that a
// decoder or a copy fills at once that pass is wasted (megabytes per image),
// so these vectors default-initialise instead: resize() leaves new elements
// unspecified, while assign(n, value), insert and the constructors that take a
// value still write it. Only element types without constructors are meant.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

template <typename T>
class DefaultInitAllocator : public std::allocator<T> {
public:
    static_assert(std::is_trivially_default_constructible_v<T>);
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() noexcept = default;
    template <typename U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}

    // Value-less construction (what resize adds) leaves the element as it is.
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <typename T>
using PixelVector = std::vector<T, DefaultInitAllocator<T>>;
