// A fixed team of threads for the parallel steps of one build phase, started once
// rather than per step.
//
// Members: member 0 is the calling thread (the one that made the team), members
// 1 .. Size() - 1 are workers, every one a thread of its own, so the calls of one
// step may wait for each other (a pipeline whose stages are members). A team that
// cannot start a thread works with fewer members: Size() is then below the number
// asked for, and at least 1. What the team computes must not depend on Size().
//
// Steps: Run(count, body) calls body(i) once for every i in [0, count), handing the
// indices out in increasing order to whichever member is free, so the calls may
// not wait for each other. RunEach(body) calls body(m) exactly once on every member
// m in [0, Size()); member 0 is the calling thread, the only one that may talk to
// the host. Both return once every call of the step has returned and every worker
// is idle again; what the caller wrote before the step is visible to its calls, and
// what the calls wrote is visible to the caller afterwards. body must not throw.
// Only the thread that made the team starts steps, one at a time.
//
// Waiting: between steps a worker spins briefly (yielding its core) and then
// sleeps, so that steps in quick succession start without a wake-up while an idle
// team costs nothing; the caller, its own share done, waits for the workers in the
// same way.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

class ThreadTeam {
public:
    explicit ThreadTeam(int threads) {
        for (int i = 1; i < threads; ++i) {
            try {
                workers_.emplace_back([this, i] { Work(i); });
            } catch (...) {
                break;  // fewer members; the results do not depend on their number
            }
        }
    }
    ~ThreadTeam() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_.store(true, std::memory_order_relaxed);
            generation_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
    }
    ThreadTeam(const ThreadTeam&) = delete;
    ThreadTeam& operator=(const ThreadTeam&) = delete;

    int Size() const { return static_cast<int>(workers_.size()) + 1; }

    // body(i) for i in [0, count), in any distribution over the members.
    template <class Body>
    void Run(int count, Body&& body) {
        if (count <= 0) return;
        if (workers_.empty() || count == 1) {
            for (int i = 0; i < count; ++i) body(i);
            return;
        }
        Start(Context(body), &Call<std::remove_reference_t<Body>>, count, false);
    }

    // body(m) once on every member m in [0, Size()).
    template <class Body>
    void RunEach(Body&& body) {
        if (workers_.empty()) {
            body(0);
            return;
        }
        Start(Context(body), &Call<std::remove_reference_t<Body>>, Size(), true);
    }

private:
    static constexpr int kSpins = 4000;  // yields before a wait turns into sleep

    template <class Body>
    static void* Context(Body& body) {
        return const_cast<void*>(static_cast<const void*>(std::addressof(body)));
    }
    template <class Body>
    static void Call(void* ctx, int i) {
        (*static_cast<Body*>(ctx))(i);
    }

    void Start(void* ctx, void (*fn)(void*, int), int count, bool each) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ctx_ = ctx;
            fn_ = fn;
            count_ = count;
            each_ = each;
            next_.store(0, std::memory_order_relaxed);
            busy_.store(static_cast<int>(workers_.size()), std::memory_order_relaxed);
            generation_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_all();
        Share(0);
        for (int spin = 0; spin < kSpins; ++spin) {
            if (busy_.load(std::memory_order_acquire) == 0) return;
            std::this_thread::yield();
        }
        for (int busy = busy_.load(std::memory_order_acquire); busy != 0;
             busy = busy_.load(std::memory_order_acquire))
            busy_.wait(busy, std::memory_order_acquire);
    }
    // The calls of the current step that fall to member m.
    void Share(int m) {
        if (each_) {
            fn_(ctx_, m);
            return;
        }
        for (;;) {
            const int i = next_.fetch_add(1, std::memory_order_relaxed);
            if (i >= count_) return;
            fn_(ctx_, i);
        }
    }
    void Work(int m) {
        unsigned seen = 0;
        for (;;) {
            unsigned g = generation_.load(std::memory_order_acquire);
            for (int spin = 0; g == seen && spin < kSpins; ++spin) {
                std::this_thread::yield();
                g = generation_.load(std::memory_order_acquire);
            }
            if (g == seen) {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return generation_.load(std::memory_order_acquire) != seen; });
                g = generation_.load(std::memory_order_acquire);
            }
            if (stop_.load(std::memory_order_acquire)) return;
            seen = g;
            Share(m);
            if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) busy_.notify_one();
        }
    }

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;               // workers asleep between steps
    std::atomic<unsigned> generation_{0};        // steps started (and the stop)
    std::atomic<int> next_{0};                   // Run: the next index handed out
    std::atomic<int> busy_{0};                   // workers not yet done with the step
    std::atomic<bool> stop_{false};
    int count_ = 0;
    bool each_ = false;
    void (*fn_)(void*, int) = nullptr;
    void* ctx_ = nullptr;
};
