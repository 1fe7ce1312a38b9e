// The user dialog procedure of the land object's "UVWMap" rollout (dialog 151):
// the list of mapping strips with their per-entry spinners, and the re-mapping
// button. Unlike the other list rollouts it is pointed at the land object itself,
// whose block it edits and whose mapping and outline it rebuilds.
//
//   spinner  edit   table        limits                current limited
//   1126     1125   "Map_ch"     2 to 99               yes
//   1128     1127   "UVW_width"  0.001 to 1e7          no (automatic scale, reset 1.0)
//   1138     1137   "UVW_zone"   0.001 to 1e7          no (automatic scale, reset 1.0)
//   1130     1129   "UVW_angle"  0 to 360              yes
//
//   a width or outline write   BuildOutlineShape on the land object (time 0)
//   "UP" (1013), "DW" (1014)   move the current entry
//   "Update" (253)             ReapplyMapping at the dialog's time, then the land
//                              object's dependents hear of a change (all parts,
//                              propagated); the viewports are not redrawn here
// The "Global" group's controls (1131 to 1136) belong to the parameter map.
#pragma once

#include "ListRollouts.h"

class LandObject;

// The "Update" button of the UVWMap rollout.
constexpr int kCtlUpdateMapping = 253;

class UVWMapListDlgProc : public EntryListDlgProc {
  public:
    UVWMapListDlgProc();
    NodeListPickMode& PickMode() override;
    // Stores the land object and its block (both null for anything else).
    void SetThing(ReferenceTarget* m) override;

    LandObject* object = nullptr;

  protected:
    void Command(TimeValue t, HWND hWnd, int id) override;
    void EntryWritten(const EntrySpinner& entry) override;
};

// The module's UVWMap dialog procedure.
UVWMapListDlgProc* GetUVWMapListDlgProc();
