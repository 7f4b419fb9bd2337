#pragma once
// Storage of the scene's objects and components by size: each size (rounded up to 16
// bytes) has its own blocks, in which objects of that size sit side by side in the
// order they were made (free places are reused first). A battle's tanks are made one
// after another from one template, so each kind of part and component of theirs ends
// up packed together, and the frame loop's passes over them read contiguous memory
// instead of places scattered over the heap among strings and lists.

#include <cstddef>

namespace zk::internal {

// Under the address sanitizer every object keeps its own heap block, so a use after
// free is still caught.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kPooled = false;
#else
inline constexpr bool kPooled = true;
#endif
#else
inline constexpr bool kPooled = true;
#endif

/// A place for `size` bytes (aligned to 16).
void* pool_allocate(std::size_t size);
/// Gives back a place from pool_allocate of the same `size`.
void pool_free(void* p, std::size_t size) noexcept;

} // namespace zk::internal
