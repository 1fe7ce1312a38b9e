// Runs independent work items on several threads. Each item must touch only data
// that no other item of the same call touches, so the result is the same as the
// serial order whatever the thread count.
#pragma once

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// Calls body(i) for i in [0, count), on up to `threads` threads (the calling thread
// included). Items are handed out in blocks of `grain`. Exceptions must not leave body.
template <class Body>
void ParallelFor(int count, int threads, int grain, Body&& body) {
    if (count <= 0) return;
    if (grain < 1) grain = 1;
    int workers = std::min(threads, (count + grain - 1) / grain);
    if (workers <= 1) {
        for (int i = 0; i < count; ++i) body(i);
        return;
    }
    std::atomic<int> next{0};
    auto run = [&] {
        for (;;) {
            int start = next.fetch_add(grain, std::memory_order_relaxed);
            if (start >= count) return;
            int end = std::min(count, start + grain);
            for (int i = start; i < end; ++i) body(i);
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(workers - 1);
    for (int w = 1; w < workers; ++w) pool.emplace_back(run);
    run();
    for (auto& t : pool) t.join();
}
