// Per-thread slots for shared, immutable objects that render threads read often:
// an owner's current object, found without a shared lock while the owner's
// generation has not moved.
//
// Lookup(owner, key, generation, fetch) answers a Ref to the calling thread's slot
// for (owner, key) when that slot was filled at `generation`; otherwise it calls
// fetch() - which answers the object and the generation it belongs to, under the
// owner's own lock - and keeps the result in a slot. A Ref pins its slot: while it
// lives the slot is not reused, so nested lookups on the same thread (a map
// evaluated inside another map's evaluation) never free what an outer Ref reads;
// when every slot is pinned the Ref holds its object itself. Owner ids must never
// be reused (a counter), so a new owner never meets an old owner's slots. Slots
// keep their objects until reused or until the thread ends.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

template <class T, int kSlots = 4> class PerThreadCache {
    struct Slot {
        std::uint64_t owner = 0;
        std::uint64_t key = 0;
        std::uint64_t generation = 0;
        std::shared_ptr<const T> value;
        int pins = 0;
    };
    struct Slots {
        Slot slot[kSlots];
        int next = 0;
    };
    static Slots& ThreadSlots() {
        thread_local Slots slots;
        return slots;
    }

  public:
    class Ref {
      public:
        Ref() = default;
        Ref(Ref&& o) noexcept : slot_(std::exchange(o.slot_, nullptr)), own_(std::move(o.own_)) {}
        Ref& operator=(Ref&& o) noexcept {
            if (this != &o) {
                release();
                slot_ = std::exchange(o.slot_, nullptr);
                own_ = std::move(o.own_);
            }
            return *this;
        }
        Ref(const Ref&) = delete;
        Ref& operator=(const Ref&) = delete;
        ~Ref() { release(); }
        const T* get() const { return slot_ ? slot_->value.get() : own_.get(); }
        const T* operator->() const { return get(); }
        const T& operator*() const { return *get(); }
        explicit operator bool() const { return get() != nullptr; }

      private:
        friend class PerThreadCache;
        void release() {
            if (slot_) --slot_->pins;
            slot_ = nullptr;
        }
        Slot* slot_ = nullptr;
        std::shared_ptr<const T> own_;
    };

    template <class Fetch>
    static Ref Lookup(std::uint64_t owner, std::uint64_t key, std::uint64_t generation,
                      Fetch&& fetch) {
        Slots& s = ThreadSlots();
        Slot* stale = nullptr;
        for (Slot& slot : s.slot) {
            if (slot.owner != owner || slot.key != key || !slot.value) continue;
            if (slot.generation == generation) return pinned(slot);
            if (slot.pins == 0) stale = &slot;
        }
        std::pair<std::shared_ptr<const T>, std::uint64_t> fetched = fetch();
        Ref ref;
        if (!fetched.first) return ref;
        Slot* target = stale;
        for (int i = 0; i < kSlots && !target; ++i) {
            Slot& candidate = s.slot[(s.next + i) % kSlots];
            if (candidate.pins == 0) {
                target = &candidate;
                s.next = (s.next + i + 1) % kSlots;
            }
        }
        if (!target) {
            ref.own_ = std::move(fetched.first);
            return ref;
        }
        target->owner = owner;
        target->key = key;
        target->generation = fetched.second;
        target->value = std::move(fetched.first);
        return pinned(*target);
    }

  private:
    static Ref pinned(Slot& slot) {
        Ref ref;
        ++slot.pins;
        ref.slot_ = &slot;
        return ref;
    }
};
