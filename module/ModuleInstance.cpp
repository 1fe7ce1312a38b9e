/*
 * Keeps the module handle and loads string-table entries through it into one static buffer.
 */
#include "ModuleInstance.h"

#include <atomic>

#include "platform/win32/user/Resources.h"

namespace {
std::atomic<HINSTANCE> g_module{nullptr};
constexpr int kStringBufferUnits = 256;
MCHAR g_stringBuffer[kStringBufferUnits];
} // namespace

HINSTANCE GetModuleInstance() {
    return g_module.load();
}
void SetModuleInstance(HINSTANCE module) {
    g_module.store(module);
}

MCHAR* GetString(int id) {
    HINSTANCE module = GetModuleInstance();
    if (!module) return nullptr;
    // Zero units also means an entry with empty text, which therefore answers null too.
    if (LoadStringW(module, static_cast<UINT>(id), g_stringBuffer, kStringBufferUnits) == 0)
        return nullptr;
    return g_stringBuffer;
}
