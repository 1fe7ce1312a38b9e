/*
 * Supplies the shared list procedure with a table of four spinners and adds the two actions that
 * need the land object: re-mapping on the button and rebuilding the outline after certain writes.
 * SetThing sets object and block together, so one is never left from an earlier target.
 */
#include "UVWMapListDlgProc.h"

#include <iterator>

#include "LandObject.h"
#include "PickModes.h"
#include "module/ModuleInitOrder.h"

namespace {

// clang-format off
//   spinner, edit, table, float, limits, current limited, auto scale, outline
constexpr EntrySpinner kUvwMapSpinners[] = {
    {1126, 1125, kMapCh,    false, 2.0f,   99.0f,  true,  false, false}, // "Map channel"
    {1128, 1127, kUvwWidth, true,  0.001f, 1e7f,   false, true,  true},  // "Width"
    {1138, 1137, kUvwZone,  true,  0.001f, 1e7f,   false, true,  true},  // "Outline"
    {1130, 1129, kUvwAngle, true,  0.0f,   360.0f, true,  false, false}, // "Angle"
};
// clang-format on

UVWMapListDlgProc uvwMapListDlgProc KESTRUM_MODULE_OBJECT(kInitUVWMapListDlgProc);

} // namespace

UVWMapListDlgProc* GetUVWMapListDlgProc() {
    return &uvwMapListDlgProc;
}

// The base receives a pointer into the spinner table, which is a compile-time constant and so is
// ready before this module-level object is constructed.
UVWMapListDlgProc::UVWMapListDlgProc()
    : EntryListDlgProc(NodeList::UVWMap, kUvwMapSpinners,
                       static_cast<int>(std::size(kUvwMapSpinners))) {}

NodeListPickMode& UVWMapListDlgProc::PickMode() {
    return *GetPickUVWMapObjectNode();
}

void UVWMapListDlgProc::SetThing(ReferenceTarget* m) {
    object = dynamic_cast<LandObject*>(m);
    block = object ? object->pblock : nullptr;
}

void UVWMapListDlgProc::Command(TimeValue t, HWND hWnd, int id) {
    if (id != kCtlUpdateMapping) {
        EntryListDlgProc::Command(t, hWnd, id);
        return;
    }
    if (!object) return;
    object->ReapplyMapping(t);
    object->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE, NOTIFY_ALL, TRUE);
}

void UVWMapListDlgProc::EntryWritten(const EntrySpinner& entry) {
    // The map channel and angle rows hold false in the last column, so writing them leaves the
    // outline shape alone.
    if (entry.rebuildsOutline && object) object->BuildOutlineShape();
}
