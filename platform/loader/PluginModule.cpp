// Loading, attaching, querying and unloading modules.
#include "PluginModule.h"

#include <dlfcn.h>
#include <link.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "ModuleImage.h"
#include "platform/win32/kernel/Thread.h"
#include "platform/win32/user/Resources.h"

namespace {

const char* const kExports[] = {"DllMain", "LibDescription", "LibNumberClasses", "LibClassDesc",
                                "LibVersion"};
// More classes than this from one module is taken as a broken module.
constexpr int kMaxClasses = 4096;

std::string hex(ULONG v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(v));
    return text;
}

} // namespace

// A module's entry point and the number of calls per reason.
struct ModuleEntryCounts {
    DllEntryProc entry = nullptr;
    std::array<std::atomic<int>, 4> calls{};
};

namespace {

// The attached modules by handle, for the entry trampoline that host threads call.
std::mutex g_mutex;
std::unordered_map<HINSTANCE, std::shared_ptr<ModuleEntryCounts>>& Modules() {
    static auto* modules = new std::unordered_map<HINSTANCE, std::shared_ptr<ModuleEntryCounts>>();
    return *modules; // never destroyed: host threads may end during process exit
}

} // namespace

const std::vector<ULONG>& AcceptedVersionWords() {
    static const std::vector<ULONG> words = {
        (11000u << 16) | (25u << 8), (12000u << 16) | (33u << 8), (13000u << 16) | (35u << 8),
        (14000u << 16) | (38u << 8), (15000u << 16) | (40u << 8),
    };
    return words;
}

BOOL PluginModule::Entry(HINSTANCE module, DWORD reason, LPVOID reserved) {
    std::shared_ptr<ModuleEntryCounts> c;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = Modules().find(module);
        if (it != Modules().end()) c = it->second;
    }
    if (!c || !c->entry) return TRUE;
    if (reason < c->calls.size()) ++c->calls[reason];
    return c->entry(module, reason, reserved);
}

int PluginModule::EntryCalls(DWORD reason) const {
    return counts_ && reason < counts_->calls.size() ? counts_->calls[reason].load() : 0;
}

std::unique_ptr<PluginModule> PluginModule::Open(const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        error = path + ": no such module file";
        return nullptr;
    }
    if (!fs::is_regular_file(path, ec)) {
        error = path + ": not a module file";
        return nullptr;
    }
    // The file is checked before any of its code runs.
    ModuleImage image;
    if (!image.Read(path, error)) return nullptr;
    for (const char* name : kExports)
        if (!std::binary_search(image.ExportedSymbols().begin(), image.ExportedSymbols().end(),
                                name)) {
            error = path + ": not a plug-in module (it does not export " + name + ")";
            return nullptr;
        }

    std::unique_ptr<PluginModule> m(new PluginModule);
    m->path_ = path;
    m->dl_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m->dl_) {
        const char* why = dlerror();
        error = path + ": cannot load the module: " + (why ? why : "unknown reason");
        return nullptr;
    }
    m->dllMain = reinterpret_cast<DllEntryProc>(dlsym(m->dl_, "DllMain"));
    m->libDescription = reinterpret_cast<LibDescriptionProc>(dlsym(m->dl_, "LibDescription"));
    m->libNumberClasses = reinterpret_cast<LibNumberClassesProc>(dlsym(m->dl_, "LibNumberClasses"));
    m->libClassDesc = reinterpret_cast<LibClassDescProc>(dlsym(m->dl_, "LibClassDesc"));
    m->libVersion = reinterpret_cast<LibVersionProc>(dlsym(m->dl_, "LibVersion"));
    Dl_info info{};
    link_map* map = nullptr;
    if (!m->dllMain || !m->libDescription || !m->libNumberClasses || !m->libClassDesc ||
        !m->libVersion || !dladdr(reinterpret_cast<void*>(m->dllMain), &info) || !info.dli_fbase ||
        dlinfo(m->dl_, RTLD_DI_LINKMAP, &map) != 0 || !map) {
        error = path + ": not a plug-in module (its exports cannot be reached)";
        return nullptr;
    }
    m->handle_ = static_cast<HINSTANCE>(info.dli_fbase);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (Modules().count(m->handle_)) {
            error = path + ": the module is already loaded";
            // Only this opening is undone; the module loaded first stays.
            dlclose(m->dl_);
            m->dl_ = nullptr;
            return nullptr;
        }
    }

    if (const ImageSection* s = image.FindSection(KESTRUM_RESOURCE_SECTION)) {
        const auto* table = reinterpret_cast<const ModuleResources*>(map->l_addr + s->address);
        if (!s->loaded || s->size < sizeof(ModuleResources) ||
            !image.InLoadedSegment(s->address, s->size) ||
            !RegisterModuleResources(m->handle_, table)) {
            error = path + ": damaged module resources (section " KESTRUM_RESOURCE_SECTION ")";
            return nullptr;
        }
        m->resourcesRegistered_ = true;
    }
    m->counts_ = std::make_shared<ModuleEntryCounts>();
    m->counts_->entry = m->dllMain;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        Modules()[m->handle_] = m->counts_;
    }
    RegisterModuleEntry(m->handle_, &PluginModule::Entry);
    return m;
}

bool PluginModule::Attach(std::string& error) {
    if (!dl_ || attached_) return attached_;
    if (!Entry(handle_, DLL_PROCESS_ATTACH, nullptr)) {
        error = path_ + ": the module refused to attach (DllMain answered FALSE)";
        return false;
    }
    attached_ = true;
    return true;
}

bool PluginModule::Query(std::string& error) {
    if (!attached_) {
        error = path_ + ": the module is not attached";
        return false;
    }
    version_ = libVersion();
    const std::vector<ULONG>& accepted = AcceptedVersionWords();
    if (std::find(accepted.begin(), accepted.end(), version_) == accepted.end()) {
        error = path_ + ": the module reports version word " + hex(version_) +
                ", which this host does not accept (";
        for (size_t i = 0; i < accepted.size(); ++i)
            error += (i ? ", " : "") + hex(accepted[i]);
        error += ")";
        return false;
    }
    const MCHAR* d = libDescription();
    description_ = d ? d : u"";
    const int n = libNumberClasses();
    if (n < 0 || n > kMaxClasses) {
        error = path_ + ": the module reports " + std::to_string(n) + " classes";
        return false;
    }
    classes_.clear();
    for (int i = 0; i < n; ++i)
        classes_.push_back(libClassDesc(i));
    return true;
}

std::unique_ptr<PluginModule> PluginModule::Load(const std::string& path, std::string& error) {
    std::unique_ptr<PluginModule> m = Open(path, error);
    if (!m || !m->Attach(error) || !m->Query(error)) return nullptr;
    return m;
}

void PluginModule::Unload(bool processEnding) {
    if (!dl_) return;
    if (attached_) {
        Entry(handle_, DLL_PROCESS_DETACH, processEnding ? reinterpret_cast<LPVOID>(1) : nullptr);
        attached_ = false;
    }
    UnregisterModuleEntry(handle_);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        Modules().erase(handle_);
    }
    if (resourcesRegistered_) UnregisterModuleResources(handle_);
    resourcesRegistered_ = false;
    classes_.clear();
    dlclose(dl_);
    dl_ = nullptr;
    dllMain = nullptr;
    libDescription = nullptr;
    libNumberClasses = nullptr;
    libClassDesc = nullptr;
    libVersion = nullptr;
}

PluginModule::~PluginModule() {
    if (dl_ && !counts_) {
        // Opened but failed before its registrations (see Open).
        if (resourcesRegistered_) UnregisterModuleResources(handle_);
        dlclose(dl_);
        dl_ = nullptr;
        return;
    }
    Unload();
}
