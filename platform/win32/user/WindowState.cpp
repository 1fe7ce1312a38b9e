// Lookup tables of the window manager: windows by handle, classes by name.
#include "WindowState.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace win32 {
namespace {

// The mutex guards the other fields, but not the contents of the records they point to.
struct Tables {
    std::mutex mutex;
    std::map<std::uintptr_t, WindowPtr> windows; // ordered by handle = creation order
    std::vector<std::shared_ptr<WindowClassRecord>> classes;
    std::uintptr_t nextHandle = 0x10000;
    ATOM nextAtom = 0xC000;
};

Tables& T() {
    static auto* t = new Tables(); // never destroyed: windows may be destroyed at exit
    return *t;
}

MCHAR Lower(MCHAR c) {
    return c >= u'A' && c <= u'Z' ? static_cast<MCHAR>(c - u'A' + u'a') : c;
}

// Comparing the lengths first keeps the loop inside both strings. Only A to Z are folded: "MyList"
// equals "MYLIST", while other letters must match exactly.
bool SameName(const MSTR& a, const MCHAR* b) {
    size_t n = MStrLen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

void EnsureStandardClasses() {
    static std::once_flag once;
    std::call_once(once, RegisterStandardClasses);
}

} // namespace

WindowPtr FindWindowRecord(HWND hwnd) {
    if (!hwnd) return nullptr;
    // The caller shares ownership, so a record in use outlives ForgetWindow.
    std::lock_guard<std::mutex> lock(T().mutex);
    auto it = T().windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    return it == T().windows.end() ? nullptr : it->second;
}

WindowPtr NewWindowRecord() {
    auto w = std::make_shared<WindowRecord>();
    std::lock_guard<std::mutex> lock(T().mutex);
    // Handles run 0x10000, 0x10010 and so on; the counter never goes back, which keeps a dead
    // handle from naming a newer window.
    std::uintptr_t h = T().nextHandle;
    T().nextHandle += 0x10;
    w->handle = reinterpret_cast<HWND>(h);
    T().windows.emplace(h, w);
    return w;
}

void ForgetWindow(HWND hwnd) {
    std::lock_guard<std::mutex> lock(T().mutex);
    T().windows.erase(reinterpret_cast<std::uintptr_t>(hwnd));
}

std::vector<HWND> AllWindows() {
    std::lock_guard<std::mutex> lock(T().mutex);
    // The list is a snapshot: windows may be created or destroyed while the caller walks it, so a
    // handle may be dead when reached.
    std::vector<HWND> out;
    for (auto& [h, w] : T().windows)
        out.push_back(w->handle);
    return out;
}

std::shared_ptr<WindowClassRecord> FindClassRecord(const MCHAR* name) {
    if (!name) return nullptr;
    // This must run before the lock is taken: the mutex is not recursive, and adding the
    // predefined classes through AddClassRecord locks it too.
    EnsureStandardClasses();
    std::lock_guard<std::mutex> lock(T().mutex);
    for (auto& c : T().classes)
        if (SameName(c->name, name)) return c;
    return nullptr;
}

ATOM AddClassRecord(const WindowClassRecord& cls) {
    // Predefined classes skip this call, since entering the same call_once from inside itself
    // would deadlock.
    if (!cls.system) EnsureStandardClasses();
    std::lock_guard<std::mutex> lock(T().mutex);
    // The search and the insertion share one lock, so two threads cannot both add the same name.
    for (auto& c : T().classes)
        if (SameName(c->name, cls.name.c_str())) return 0;
    auto rec = std::make_shared<WindowClassRecord>(cls);
    rec->atom = T().nextAtom++;
    T().classes.push_back(rec);
    return rec->atom;
}

BOOL RemoveClassRecord(const MCHAR* name) {
    if (!name) return FALSE;
    EnsureStandardClasses();
    std::lock_guard<std::mutex> lock(T().mutex);
    auto& cs = T().classes;
    auto it = std::find_if(cs.begin(), cs.end(), [&](auto& c) { return SameName(c->name, name); });
    if (it == cs.end() || (*it)->system) return FALSE;
    cs.erase(it); // windows of the class keep their record (and procedure)
    return TRUE;
}

InputWindows& Input() {
    static InputWindows input;
    return input;
}

void ResizePixels(WindowRecord& w) {
    // Negative sizes count as 0, giving an empty store; widening before the multiplication avoids
    // int overflow.
    size_t n =
        static_cast<size_t>(std::max(w.width, 0)) * static_cast<size_t>(std::max(w.height, 0));
    w.pixels.assign(n, 0u);
}

} // namespace win32
