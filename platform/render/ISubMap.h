// The sub-map side of a material: its numbered slots of texture maps, their names,
// and the re-targeting of a secondary dialog when the material editor moves its
// dialog to another material of the same class.
#pragma once

#include "platform/base/MString.h"

class ParamDlg;
class ReferenceTarget;
class Texmap;

class ISubMap {
  public:
    virtual ~ISubMap() = default;
    virtual int NumSubTexmaps() { return 0; }
    virtual Texmap* GetSubTexmap(int i) { return nullptr; }
    virtual void SetSubTexmap(int i, Texmap* m) {}
    virtual MSTR GetSubTexmapSlotName(int i) { return MSTR(); }
    // The name the track view shows for sub-map i: the slot name.
    virtual MSTR GetSubTexmapTVName(int i) { return GetSubTexmapSlotName(i); }
    // TRUE when the material pointed dlg at the right object itself; FALSE lets
    // the caller call dlg->SetThing with the material.
    virtual BOOL SetDlgThing(ParamDlg* dlg) { return FALSE; }
    // The material this interface belongs to.
    virtual ReferenceTarget* GetRefTarget() = 0;
};
