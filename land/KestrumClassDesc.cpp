/*
 * Keeps the one descriptor instance file-local, so other code reaches it through the accessor, and
 * allocates modifiers for the host.
 */
#include "KestrumClassDesc.h"

#include <new>

#include "ConformModifier.h"
#include "module/ModuleInitOrder.h"
#include "module/ModuleInstance.h"

namespace {
KestrumClassDesc kestrumClassDesc KESTRUM_MODULE_OBJECT(kInitKestrumClassDesc);
}

void* KestrumClassDesc::Create(BOOL loading) {
    Kestrum* mod = new (std::nothrow) Kestrum;
    // The cast comes before the conversion to void*, which drops the type: a reader casting back
    // to Animatable* needs exactly that base's address.
    return mod ? static_cast<Animatable*>(mod) : nullptr;
}

HINSTANCE KestrumClassDesc::HInstance() {
    return GetModuleInstance();
}

KestrumClassDesc* GetKestrumDesc() {
    return &kestrumClassDesc;
}
