// The size pools objects and components live in: every place is aligned and its own
// (no two live places overlap, whatever the mix of sizes), a place given back is handed
// out again for the same size, and sizes past the pools' largest come from the heap
// (under the address sanitizer, every size does).

#include "engine/core/pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

TEST(Pool, PlacesAreAlignedDistinctKeepTheirBytesAndAreReusedOnceGivenBack) {
    struct Place {
        unsigned char* at;
        std::size_t size;
    };
    std::vector<Place> live;
    const std::size_t sizes[] = {1, 15, 16, 17, 48, 200, 424, 4096, 5000};
    for (int round = 0; round < 300; ++round)
        for (std::size_t size : sizes) {
            auto* p = static_cast<unsigned char*>(zk::internal::pool_allocate(size));
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << size;
            std::memset(p, static_cast<int>(live.size() & 0xff), size);
            live.push_back({p, size});
        }
    // Every place still holds what was written into it: none overlaps another.
    for (std::size_t i = 0; i < live.size(); ++i)
        for (std::size_t k = 0; k < live[i].size; ++k)
            ASSERT_EQ(live[i].at[k], static_cast<unsigned char>(i & 0xff)) << "place " << i;
    std::vector<std::pair<unsigned char*, unsigned char*>> spans;
    for (const Place& p : live) spans.emplace_back(p.at, p.at + p.size);
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i) ASSERT_LE(spans[i - 1].second, spans[i].first);

    // Given back, a place of a pooled size is the next one handed out for that size.
    const Place some = live[live.size() / 2 + 6]; // a 424-byte place
    ASSERT_EQ(some.size, 424u);
    zk::internal::pool_free(some.at, some.size);
    void* again = zk::internal::pool_allocate(420); // the same rounded size
    if (zk::internal::kPooled) EXPECT_EQ(again, some.at); // (the sanitizer's heap: anywhere)
    zk::internal::pool_free(again, 420);
    for (const Place& p : live)
        if (p.at != some.at) zk::internal::pool_free(p.at, p.size);
}

} // namespace
