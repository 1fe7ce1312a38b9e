/*
 * Loads one plug-in module, enters its classes in the class directory and finds them by superclass
 * and class ID. The destructor takes the classes out before unloading, as the directory would
 * otherwise keep descriptors of a module that is gone.
 */
#include "ModuleHost.h"

#include "platform/core/ClassDirectory.h"
#include "platform/params/ClassDesc2.h"

std::string DefaultModulePath() {
    return KESTRUM_DEFAULT_MODULE;
}

bool ModuleHost::Load(const std::string& path, std::string& error) {
    module_ = PluginModule::Load(path, error);
    if (!module_) return false;
    for (int i = 0; i < module_->ClassCount(); ++i)
        GetClassDirectory().Add(module_->ClassAt(i));
    return true;
}

ClassDesc2* ModuleHost::FindClass(SClass_ID superClass, const Class_ID& classID) const {
    // Before a successful Load there is nothing to search.
    if (!module_) return nullptr;
    for (int i = 0; i < module_->ClassCount(); ++i) {
        ClassDesc2* cd = module_->ClassAt(i);
        if (cd && cd->SuperClassID() == superClass && cd->ClassID() == classID) return cd;
    }
    return nullptr;
}

ModuleHost::~ModuleHost() {
    if (!module_) return;
    for (int i = 0; i < module_->ClassCount(); ++i)
        GetClassDirectory().Remove(module_->ClassAt(i));
    module_->Unload();
}
