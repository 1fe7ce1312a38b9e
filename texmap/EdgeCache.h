// A map's edge cache: its list of entries (one per node handle, in order of
// creation), guarded by the map's lock, with a per-thread fast path.
//
// Get finds the node's entry under the lock, or builds it there (the whole build,
// host calls included, runs while the lock is held, so two threads never build
// one node's entry) and appends it when the build kept one; a node that cannot be
// looked up or evaluated gets none and is tried again next time. Clear releases
// the list's share of every entry under the same lock. Entries are shared: one
// that a running shading call still uses stays intact until that call is done.
//
// Find is the shading path: each thread keeps its last few entries with the
// cache's clearing generation (PerThreadCache); while the generation has not moved,
// a repeated request for a node answers from the thread's slot without the lock
// (one relaxed load of a shared counter). Otherwise it goes through Get. It answers
// the same entry Get would. The Ref holds the entry alive while it lives (so a Clear
// meanwhile frees nothing under it). Slots of a cleared or destroyed cache keep
// their entries until the thread reuses the slot or ends.
//
// Threads: Get and Find from any thread; Clear from any thread (the map calls it
// on the user-interface thread). The lock must outlive the cache.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "osmng/CSuperMutex.h"
#include "texmap/EdgeCacheEntry.h"
#include "texmap/EdgeParams.h"
#include "texmap/PerThreadCache.h"

using EdgeEntryRef = PerThreadCache<EdgeCacheEntry>::Ref;

class EdgeCache {
  public:
    explicit EdgeCache(OsMng::CSuperMutex& lock);
    ~EdgeCache(); // clears
    EdgeCache(const EdgeCache&) = delete;
    EdgeCache& operator=(const EdgeCache&) = delete;

    std::shared_ptr<const EdgeCacheEntry> Get(ULONG nodeHandle, TimeValue t,
                                              const EdgeParamCopies& params);
    EdgeEntryRef Find(ULONG nodeHandle, TimeValue t, const EdgeParamCopies& params);
    void Clear();

    int Size();
    // Number of Clear calls so far.
    std::uint64_t Generation() const { return generation_.load(std::memory_order_acquire); }

  private:
    // Get that also answers the generation the entry belongs to.
    std::shared_ptr<const EdgeCacheEntry>
    get(ULONG nodeHandle, TimeValue t, const EdgeParamCopies& params, std::uint64_t& generation);
    OsMng::CSuperMutex& lock_;
    std::vector<std::shared_ptr<const EdgeCacheEntry>> entries_;
    std::atomic<std::uint64_t> generation_{0};
    const std::uint64_t id_; // never reused, so a new cache never matches an old one's slots
};
