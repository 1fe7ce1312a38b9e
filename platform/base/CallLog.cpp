/*
 * Keeps kind and text entries in one list behind a mutex. Record appends while the atomic switch
 * is on; the readers copy or count under the same lock, so a returned list does not change as
 * later calls are logged. Switching recording off keeps the existing entries until Clear.
 */
#include "CallLog.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {
std::mutex g_mutex;
std::vector<LoggedCall> g_entries;
std::atomic<bool> g_enabled{true};
}  // namespace

namespace CallLog {
void Record(const std::string& kind, const std::string& text) {
    // Tested before locking, so a disabled log costs no mutex; a Record already past this line
    // still appends after SetEnabled(false).
    if (!g_enabled.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_entries.push_back({kind, text});
}
std::vector<LoggedCall> Entries() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_entries;
}
std::vector<LoggedCall> Entries(const std::string& kind) {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<LoggedCall> out;
    for (const auto& e : g_entries)
        if (e.kind == kind) out.push_back(e);
    return out;
}
int Count(const std::string& kind) {
    std::lock_guard<std::mutex> lock(g_mutex);
    int n = 0;
    for (const auto& e : g_entries) n += e.kind == kind;
    return n;
}
void Clear() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_entries.clear();
}
void SetEnabled(bool on) { g_enabled = on; }
std::string AddressText(const void* object) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", object);
    return text;
}
void RecordLifetime(const char* base, const void* object, bool constructed) {
    Record("Lifetime", std::string(constructed ? "+" : "-") + base + " " + AddressText(object));
}
}  // namespace CallLog
