// An allocator under which a container's construction of an element without a
// value writes nothing when the element type is trivially copyable and trivially
// destructible: such objects come to life with the storage that the allocation
// provides, holding whatever it held. For large buffers that are written in full
// right after they are sized, possibly by several threads, which then also take
// the first touch of the pages instead of the thread that sized the buffer. Other
// element types are default-initialised.
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

template <class T, class Base = std::allocator<T>> class UninitializedAllocator : public Base {
    using Traits = std::allocator_traits<Base>;

  public:
    template <class U> struct rebind {
        using other = UninitializedAllocator<U, typename Traits::template rebind_alloc<U>>;
    };

    using Base::Base;
    UninitializedAllocator() = default;
    template <class U, class B>
    UninitializedAllocator(const UninitializedAllocator<U, B>& other) noexcept : Base(other) {}

    template <class U> void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        if constexpr (!(std::is_trivially_copyable_v<U> && std::is_trivially_destructible_v<U>))
            ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        Traits::construct(static_cast<Base&>(*this), p, std::forward<Args>(args)...);
    }
};
