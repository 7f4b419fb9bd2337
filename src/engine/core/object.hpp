#pragma once
// Identity of things that can be destroyed (objects, transforms, components) and
// the handle that reads none once its target is gone.

#include "engine/core/pool.hpp"

#include <cstddef>
#include <memory>
#include <type_traits>

namespace zk {

class Object;

namespace internal {
/// Shared by an object and every handle to it; the object clears it when it dies.
struct Life {
    Object* target = nullptr;
};

/// The standard allocator interface over the size pools (see pool.hpp).
template <class T> struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U> PoolAllocator(const PoolAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(pool_allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { pool_free(p, n * sizeof(T)); }
    template <class U> bool operator==(const PoolAllocator<U>&) const { return true; }
};
} // namespace internal

/// Base of everything a handle can point at. Copying an object gives the copy a
/// new identity: handles to the original never see the copy.
class Object {
public:
    Object()
        : life_(std::allocate_shared<internal::Life>(internal::PoolAllocator<internal::Life>{},
                                                     internal::Life{this})) {}
    Object(const Object&) : Object() {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() { life_->target = nullptr; }

    // Objects and components (and their handles' life blocks) live in the size pools,
    // packed by kind in the order they are made.
    static void* operator new(std::size_t size) { return internal::pool_allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { internal::pool_free(p, size); }

    /// The shared life block handles hold.
    const std::shared_ptr<internal::Life>& life() const { return life_; }

    /// Makes every handle read none from now on (the object itself lives on until the
    /// engine frees it). Only the engine calls this, when it destroys the object.
    void kill_handles() { life_->target = nullptr; }

private:
    std::shared_ptr<internal::Life> life_;
};

/// Handle to an object, transform or component: reads null once its target is destroyed.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : life_(target ? target->life() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    /// The target, or null when none was set or it has been destroyed.
    T* get() const {
        if (!life_ || !life_->target) return nullptr;
        return static_cast<T*>(life_->target);
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { life_.reset(); }

private:
    std::shared_ptr<internal::Life> life_;
};

} // namespace zk
