/*
 * Holds the one descriptor object for the map and hands out its address; its creation method
 * returns only a map whose lock came up valid, and its texts are read from the string table on
 * each call.
 */
#include "GradientEdgeClassDesc.h"

#include <new>

#include "module/ModuleInitOrder.h"
#include "module/ModuleInstance.h"
#include "texmap/GradientEdge.h"
#include "texmap/GradientEdgeBlock.h"

namespace {
GradientEdgeClassDesc gradientEdgeClassDesc KESTRUM_MODULE_OBJECT(kInitGradientEdgeClassDesc);
}

void* GradientEdgeClassDesc::Create(BOOL) {
    GradientEdge* map = nullptr;
    try {
        map = new GradientEdge;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!map->LockValid()) {
        map->DeleteThis();
        return nullptr;
    }
    // The conversion to void loses the type, so the pointer is first brought to the Animatable
    // base.
    return static_cast<Animatable*>(static_cast<MultiTex*>(map));
}

const MCHAR* GradientEdgeClassDesc::ClassName() {
    return GetString(kStrClassName);
}
SClass_ID GradientEdgeClassDesc::SuperClassID() {
    return TEXMAP_CLASS_ID;
}
const MCHAR* GradientEdgeClassDesc::Category() {
    return GetString(kStrCategory);
}
HINSTANCE GradientEdgeClassDesc::HInstance() {
    return GetModuleInstance();
}

GradientEdgeClassDesc* GetGradientEdgeDesc() {
    return &gradientEdgeClassDesc;
}
