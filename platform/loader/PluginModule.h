// The host's module loader.
//
// Loading a module, in order:
//   1. Open: dlopen the module file (its static initialisers run now, before its
//      entry point, as on Windows; the module handle is still unknown to it); the
//      module handle is the address the image is loaded at; the module's resource
//      data (its ModuleResources record in the section KESTRUM_RESOURCE_SECTION)
//      is registered under the handle; the entry point DllMain is registered for
//      the thread notifications of host threads (platform/win32/kernel/Thread.h).
//   2. Attach: DllMain(handle, DLL_PROCESS_ATTACH, nullptr).
//   3. Query: LibVersion (one of the host's accepted words), LibDescription,
//      LibNumberClasses, then LibClassDesc(i) for i = 0 .. count - 1 (null
//      descriptors are kept as null).
// Unloading: DllMain(handle, DLL_PROCESS_DETACH, reserved) when attached
// (reserved is null for an unload and non-null when the process is ending, as on
// Windows), the registrations are removed, then dlclose, which destroys the
// module's static objects in the reverse order of their construction.
//
// Bad module files get a clear message naming the file and nothing stays loaded:
// a missing or unreadable file, a file that is not a shared library, a library
// without one of the five exports, damaged resource data, a module already
// loaded, an entry point that refuses to attach, and a version word the host does
// not accept.
//
// The loader and its modules run on the host's user-interface thread; host threads
// may call the entry point of an attached module at any time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/MString.h"
#include "platform/base/Win32Types.h"

class ClassDesc2;
struct ModuleEntryCounts;

// The module exports the host calls.
using LibDescriptionProc = const MCHAR* (*)();
using LibNumberClassesProc = int (*)();
using LibClassDescProc = ClassDesc2* (*)(int);
using LibVersionProc = ULONG (*)();

// The version words the host accepts: host release << 16 | plug-in interface
// version << 8, for releases 11000 to 15000.
const std::vector<ULONG>& AcceptedVersionWords();

class PluginModule {
  public:
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // All three steps; null with `error` set when one fails (the module is then
    // unloaded again).
    static std::unique_ptr<PluginModule> Load(const std::string& path, std::string& error);
    // Step 1 only; Attach and Query follow.
    static std::unique_ptr<PluginModule> Open(const std::string& path, std::string& error);
    bool Attach(std::string& error);
    bool Query(std::string& error);
    // Detaches (when attached) and closes. Later calls do nothing.
    void Unload(bool processEnding = false);

    const std::string& Path() const { return path_; }
    HINSTANCE Handle() const { return handle_; }
    bool Attached() const { return attached_; }
    bool Loaded() const { return dl_ != nullptr; }

    // What Query learnt.
    ULONG VersionWord() const { return version_; }
    const MSTR& Description() const { return description_; }
    int ClassCount() const { return static_cast<int>(classes_.size()); }
    ClassDesc2* ClassAt(int i) const { return i >= 0 && i < ClassCount() ? classes_[i] : nullptr; }

    // The exports themselves, for tests; valid while the module is loaded.
    LibDescriptionProc libDescription = nullptr;
    LibNumberClassesProc libNumberClasses = nullptr;
    LibClassDescProc libClassDesc = nullptr;
    LibVersionProc libVersion = nullptr;
    DllEntryProc dllMain = nullptr;

    // How many times the module's entry point was called with each reason, by the
    // loader and by host threads.
    int EntryCalls(DWORD reason) const;

  private:
    PluginModule() = default;
    static BOOL Entry(HINSTANCE module, DWORD reason, LPVOID reserved);

    std::string path_;
    void* dl_ = nullptr;
    HINSTANCE handle_ = nullptr;
    bool resourcesRegistered_ = false;
    bool attached_ = false;
    ULONG version_ = 0;
    MSTR description_;
    std::vector<ClassDesc2*> classes_;
    std::shared_ptr<ModuleEntryCounts> counts_;
};
