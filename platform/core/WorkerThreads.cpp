#include "WorkerThreads.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<int> g_workerThreads{1};
}

void SetWorkerThreadCount(int threads) {
    g_workerThreads.store(std::max(1, threads));
}
int WorkerThreadCount() {
    return g_workerThreads.load();
}
