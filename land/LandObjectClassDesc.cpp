/*
 * Gives the host new land objects and the one descriptor that identifies them.
 */
#include "LandObjectClassDesc.h"

#include <new>

#include "LandObject.h"
#include "module/ModuleInitOrder.h"
#include "module/ModuleInstance.h"

namespace {
LandObjectClassDesc landObjectClassDesc KESTRUM_MODULE_OBJECT(kInitLandObjectClassDesc);
}

void* LandObjectClassDesc::Create(BOOL loading) {
    LandObject* obj = new (std::nothrow) LandObject;
    // The host receives a void*, so the conversion to the base it expects happens here.
    return obj ? static_cast<Animatable*>(obj) : nullptr;
}

HINSTANCE LandObjectClassDesc::HInstance() { return GetModuleInstance(); }

LandObjectClassDesc* GetLandObjectDesc() { return &landObjectClassDesc; }
