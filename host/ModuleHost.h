// The command-line host's plug-in module: loads it through the platform's loader,
// registers its classes in the host's class directory (so scene files can make
// their objects again) and takes them out and unloads the module when it goes.
//
// Objects made by the module's classes must be gone before the module is unloaded
// (their code lives in it): the host empties its scene first.
#pragma once

#include <memory>
#include <string>

#include "platform/geom/ClassID.h"
#include "platform/loader/PluginModule.h"

class ClassDesc2;

// The module built beside the host.
std::string DefaultModulePath();

class ModuleHost {
  public:
    ModuleHost() = default;
    ~ModuleHost();
    ModuleHost(const ModuleHost&) = delete;
    ModuleHost& operator=(const ModuleHost&) = delete;

    // Loads the module and registers its classes; false with a message naming the
    // file when the module cannot be loaded.
    bool Load(const std::string& path, std::string& error);
    PluginModule* Module() const { return module_.get(); }
    // The module's class of that identity; null when it has none.
    ClassDesc2* FindClass(SClass_ID superClass, const Class_ID& classID) const;

  private:
    std::unique_ptr<PluginModule> module_;
};
