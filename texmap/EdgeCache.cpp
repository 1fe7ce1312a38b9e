// The entry list with its lock, and the per-thread slots of the shading path.
#include "EdgeCache.h"

namespace {

// Serves entries from a locked list, with a per-thread lookup in front of it that is keyed by
// cache id, node handle and generation. A miss there falls back to the locked search or build, and
// clearing advances the generation so that older slots stop matching.
std::atomic<std::uint64_t> g_nextCacheId{1};

// Scoped ownership of an OsMng lock.
class Locked {
  public:
    explicit Locked(OsMng::CSuperMutex& m) : m_(m) { m_.lock(); }
    ~Locked() { m_.unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

  private:
    OsMng::CSuperMutex& m_;
};

} // namespace

EdgeCache::EdgeCache(OsMng::CSuperMutex& lock) : lock_(lock), id_(g_nextCacheId.fetch_add(1)) {}

EdgeCache::~EdgeCache() {
    Clear();
}

std::shared_ptr<const EdgeCacheEntry> EdgeCache::get(ULONG handle, TimeValue t,
                                                     const EdgeParamCopies& params,
                                                     std::uint64_t& generation) {
    Locked held(lock_);
    // Read under the lock that Clear also holds while advancing it, so the entry and this number
    // belong together; the lock gives the ordering, hence relaxed.
    generation = generation_.load(std::memory_order_relaxed);
    for (const auto& e : entries_)
        if (e->nodeHandle == handle) return e;
    std::shared_ptr<const EdgeCacheEntry> built = EdgeCacheEntry::Build(handle, t, params.Load());
    // A null build is returned but not stored, so the next request builds again.
    if (built) entries_.push_back(built);
    return built;
}

std::shared_ptr<const EdgeCacheEntry> EdgeCache::Get(ULONG handle, TimeValue t,
                                                     const EdgeParamCopies& params) {
    std::uint64_t generation;
    return get(handle, t, params, generation);
}

EdgeEntryRef EdgeCache::Find(ULONG handle, TimeValue t, const EdgeParamCopies& params) {
    return PerThreadCache<EdgeCacheEntry>::Lookup(
        id_, handle, generation_.load(std::memory_order_relaxed), [&] {
            // If Clear moves the generation from 4 to 5 after the load above, get reports 5 with
            // its entry, not the outdated 4.
            std::uint64_t generation = 0;
            std::shared_ptr<const EdgeCacheEntry> entry = get(handle, t, params, generation);
            return std::make_pair(std::move(entry), generation);
        });
}

void EdgeCache::Clear() {
    std::vector<std::shared_ptr<const EdgeCacheEntry>> released; // freed outside the lock
    {
        Locked held(lock_);
        released.swap(entries_);
        generation_.fetch_add(1, std::memory_order_relaxed);
    }
}

int EdgeCache::Size() {
    Locked held(lock_);
    return static_cast<int>(entries_.size());
}
