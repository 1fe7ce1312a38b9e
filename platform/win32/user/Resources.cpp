// The registry of module resources: one table per module handle.
#include "Resources.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace {

std::mutex g_mutex;
std::unordered_map<HINSTANCE, const ModuleResources*>& Tables() {
    static auto* tables = new std::unordered_map<HINSTANCE, const ModuleResources*>();
    return *tables;   // never destroyed: modules may unregister during process exit
}

bool WellFormed(const ModuleResources* r) {
    if (!r || r->magic != kModuleResourcesMagic || r->version != kModuleResourcesVersion) return false;
    if (r->stringCount < 0 || r->dialogCount < 0) return false;
    if ((r->stringCount > 0 && !r->strings) || (r->dialogCount > 0 && !r->dialogs)) return false;
    for (int i = 0; i < r->dialogCount; ++i)
        if (r->dialogs[i].itemCount < 0 || (r->dialogs[i].itemCount > 0 && !r->dialogs[i].items))
            return false;
    return true;
}

const ModuleResources* TableOf(HINSTANCE module) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Tables().find(module);
    return it == Tables().end() ? nullptr : it->second;
}

}  // namespace

BOOL RegisterModuleResources(HINSTANCE module, const ModuleResources* resources) {
    if (!module || !WellFormed(resources)) return FALSE;
    std::lock_guard<std::mutex> lock(g_mutex);
    return Tables().emplace(module, resources).second ? TRUE : FALSE;
}

void UnregisterModuleResources(HINSTANCE module) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Tables().erase(module);
}

const DialogResource* FindDialogResource(HINSTANCE module, int dialogId) {
    const ModuleResources* r = TableOf(module);
    if (!r) return nullptr;
    for (int i = 0; i < r->dialogCount; ++i)
        if (r->dialogs[i].id == dialogId) return &r->dialogs[i];
    return nullptr;
}

const MCHAR* FindStringResource(HINSTANCE module, UINT id) {
    const ModuleResources* r = TableOf(module);
    if (!r) return nullptr;
    for (int i = 0; i < r->stringCount; ++i)
        if (r->strings[i].id == id) return r->strings[i].text;
    return nullptr;
}

int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer || cchBufferMax <= 0) return 0;
    const MCHAR* text = FindStringResource(hInstance, uID);
    if (!text) {
        lpBuffer[0] = 0;
        return 0;
    }
    const size_t n = std::min(MStrLen(text), static_cast<size_t>(cchBufferMax - 1));
    std::copy(text, text + n, lpBuffer);
    lpBuffer[n] = 0;
    return static_cast<int>(n);
}
