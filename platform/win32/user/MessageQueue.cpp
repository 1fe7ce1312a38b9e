// The posted-message queue and the pump.
#include "MessageQueue.h"

#include <cstdio>
#include <deque>
#include <mutex>

#include "Window.h"
#include "WindowState.h"
#include "platform/base/CallLog.h"

namespace {

// Bounds one pump, so handlers that keep posting messages cannot hold it forever; what is left
// stays queued for the next one.
constexpr int kMaxPumped = 100000;

struct Queue {
    std::mutex mutex;
    std::deque<MSG> messages;
};

Queue& Q() {
    // Never deleted, so the queue stays usable while other static objects are destroyed at exit.
    static auto* q = new Queue();
    return *q;
}

// Copies the message out and drops the lock before PumpMessages dispatches it, so a handler can
// post without deadlock.
bool Take(MSG& m) {
    std::lock_guard<std::mutex> lock(Q().mutex);
    if (Q().messages.empty()) return false;
    m = Q().messages.front();
    Q().messages.pop_front();
    return true;
}

} // namespace

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hwnd)) return FALSE;
    {
        std::lock_guard<std::mutex> lock(Q().mutex);
        Q().messages.push_back(MSG{hwnd, msg, wParam, lParam});
    }
    char text[96];
    std::snprintf(text, sizeof text, "msg=0x%X wParam=0x%llX lParam=0x%llX", msg,
                  static_cast<unsigned long long>(wParam), static_cast<unsigned long long>(lParam));
    CallLog::Record("PostMessage", text);
    return TRUE;
}

BOOL SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hwnd)) return FALSE;
    SendMessageW(hwnd, msg, wParam, lParam);
    return TRUE;
}

int PumpMessages() {
    int count = 0;
    MSG m;
    while (count < kMaxPumped && Take(m)) {
        // The window was destroyed after the message was posted: the message is dropped and not
        // counted.
        if (!IsWindow(m.hwnd)) continue;
        SendMessageW(m.hwnd, m.message, m.wParam, m.lParam);
        ++count;
    }
    // Painting comes after the posted messages, so it shows their effects. There is one pass only:
    // a window invalidated again by its own WM_PAINT waits for the next pump.
    for (HWND h : win32::AllWindows()) {
        win32::WindowPtr w = win32::FindWindowRecord(h);
        if (!w || !w->paintPending || !IsWindowVisible(h)) continue;
        w.reset();
        SendMessageW(h, WM_PAINT, 0, 0);
        ++count;
    }
    return count;
}

int PendingMessageCount() {
    std::lock_guard<std::mutex> lock(Q().mutex);
    return static_cast<int>(Q().messages.size());
}

void DiscardPendingMessages() {
    std::lock_guard<std::mutex> lock(Q().mutex);
    Q().messages.clear();
}
