#include "engine/core/pool.hpp"

#include <mutex>
#include <new>
#include <vector>

namespace zk::internal {

namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kLargest = 4096; // larger objects go to the heap as they are
constexpr std::size_t kBlockBytes = 64 * 1024;

struct FreePlace {
    FreePlace* next;
};

struct SizeClass {
    FreePlace* free = nullptr;
    char* next = nullptr; // unused part of the newest block
    char* end = nullptr;
};

struct Pools {
    std::mutex lock;
    SizeClass classes[kLargest / kGrain + 1];
    // Blocks live as long as the program: places are reused, never handed back.
    std::vector<void*> blocks;
};

Pools& pools() {
    static Pools* p = new Pools; // never destroyed: objects may outlive static teardown
    return *p;
}

std::size_t rounded(std::size_t size) { return (size + kGrain - 1) / kGrain * kGrain; }

} // namespace

void* pool_allocate(std::size_t size) {
    const std::size_t n = rounded(size == 0 ? 1 : size);
    if (!kPooled || n > kLargest) return ::operator new(n, std::align_val_t(kGrain));
    Pools& p = pools();
    std::lock_guard<std::mutex> guard(p.lock);
    SizeClass& c = p.classes[n / kGrain];
    if (FreePlace* f = c.free) {
        c.free = f->next;
        return f;
    }
    if (!c.next || c.next + n > c.end) {
        const std::size_t bytes = n * 16 > kBlockBytes ? n * 16 : kBlockBytes;
        c.next = static_cast<char*>(::operator new(bytes, std::align_val_t(kGrain)));
        c.end = c.next + bytes / n * n;
        p.blocks.push_back(c.next);
    }
    void* out = c.next;
    c.next += n;
    return out;
}

void pool_free(void* ptr, std::size_t size) noexcept {
    if (!ptr) return;
    const std::size_t n = rounded(size == 0 ? 1 : size);
    if (!kPooled || n > kLargest) {
        ::operator delete(ptr, std::align_val_t(kGrain));
        return;
    }
    Pools& p = pools();
    std::lock_guard<std::mutex> guard(p.lock);
    SizeClass& c = p.classes[n / kGrain];
    auto* f = static_cast<FreePlace*>(ptr);
    f->next = c.free;
    c.free = f;
}

} // namespace zk::internal
