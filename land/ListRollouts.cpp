// The Splines, Platforms and Insert dialog procedures and what the three list
// rollouts with per-entry values share.
#include "ListRollouts.h"

#include <iterator>

#include "PickModes.h"
#include "SelectedEntries.h"
#include "module/ModuleInitOrder.h"
#include "platform/core/Interface.h"
#include "platform/ui/CustButton.h"
#include "platform/ui/Spinner.h"
#include "platform/win32/user/Dialog.h"
#include "platform/win32/user/Window.h"

namespace {

// clang-format off
//   spinner, edit, table, float, limits, current limited, auto scale, outline
constexpr EntrySpinner kPlatformSpinners[] = {
    {1116, 1115, kSlopeUp,     true,  5.0f, 85.0f, true, false, false}, // "Up Slope:"
    {1118, 1117, kSlopeDown,   true,  5.0f, 85.0f, true, false, false}, // "Down Slope:"
    {1120, 1119, kPlatformId,  false, 2.0f, 256.0f, true, false, false}, // "Base ID:"
    {1122, 1121, kSlopeUpId,   false, 2.0f, 256.0f, true, false, false}, // "Up Slope ID:"
    {1124, 1123, kSlopeDownId, false, 2.0f, 256.0f, true, false, false}, // "Down Slope ID:"
};
constexpr EntrySpinner kInsertSpinners[] = {
    {1120, 1119, kInsertId,    false, 2.0f, 256.0f, true, false, false}, // id of "Set ID"
};
// clang-format on

SplineListDlgProc splineListDlgProc KESTRUM_MODULE_OBJECT(kInitSplineListDlgProc);
// The spinner tables are compile-time constants, so they are ready when these constructors store
// pointers to them at module load.
PlatformListDlgProc platformListDlgProc KESTRUM_MODULE_OBJECT(kInitPlatformListDlgProc);
InsertListDlgProc insertListDlgProc KESTRUM_MODULE_OBJECT(kInitInsertListDlgProc);

} // namespace

SplineListDlgProc* GetSplineListDlgProc() {
    return &splineListDlgProc;
}

PlatformListDlgProc* GetPlatformListDlgProc() {
    return &platformListDlgProc;
}

InsertListDlgProc* GetInsertListDlgProc() {
    return &insertListDlgProc;
}

// --- common -----------------------------------------------------------------------

INT_PTR ListRolloutDlgProc::DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg,
                                    WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        InitDialog(hWnd);
        break;
    case WM_DESTROY:
        ReleaseControls();
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kCtlAdd: {
            NodeListPickMode& mode = PickMode();
            // The list and button must be set before the mode starts. ReleaseControls later
            // compares mode.list with this view to tell whether a running mode belongs to this
            // rollout.
            mode.list = &View();
            mode.button = addButton;
            GetCOREInterface()->SetPickMode(&mode);
            break;
        }
        case kCtlRemove:
            View().RemoveSelected();
            break;
        default:
            // Only the control id is passed on, not the notification code, so whatever the list
            // box reports leads to the same refresh of the spinners.
            Command(t, hWnd, LOWORD(wParam));
            break;
        }
        break;
    // Values are written while the spinner is still moving and once more when its button is
    // released.
    case CC_SPINNER_CHANGE:
    case CC_SPINNER_BUTTONUP:
        SpinnerMessage(LOWORD(wParam));
        break;
    default:
        break;
    }
    return 0;
}

void ListRolloutDlgProc::SetThing(ReferenceTarget* m) {
    // Null when m is null or is not a parameter block. InitDialog hands the value held at that
    // time to the view through BindView.
    block = dynamic_cast<IParamBlock2*>(m);
}

void ListRolloutDlgProc::InitDialog(HWND hWnd) {
    addButton = GetICustButton(GetDlgItem(hWnd, kCtlAdd));
    if (addButton) addButton->SetType(CBT_CHECK);
    // The controls are fetched before the list is bound, so the spinner pointers are in place by
    // the time a list command asks for them.
    SetUpControls(hWnd);
    BindView(GetDlgItem(hWnd, kCtlNodeList));
    View().ClearSelection();
}

void ListRolloutDlgProc::ReleaseControls() {
    // The mode must end while its button and list still exist.
    Interface* ip = GetCOREInterface();
    NodeListPickMode& mode = PickMode();
    // Both tests are needed: another mode may be active, or this mode may be aimed at a different
    // list, and neither of those may be ended from here.
    if (ip->GetCurPickMode() == &mode && mode.list == &View()) ip->ClearPickMode();
    ReleaseICustButton(addButton);
    // Keeps a later press of the add button from handing a released control to the pick mode.
    addButton = nullptr;
}

// --- Splines ----------------------------------------------------------------------

NodeListPickMode& SplineListDlgProc::PickMode() {
    return *GetPickSplineObjectNode();
}

void SplineListDlgProc::BindView(HWND list) {
    view.Attach(list);
    // This list has no per-entry tables, so its rows are built from the block here, while the
    // other lists pass the block to Attach.
    view.RebuildRows(block);
}

// --- lists with per-entry values ----------------------------------------------------

EntryListDlgProc::EntryListDlgProc(NodeList list, const EntrySpinner* entries, int count)
    : view(list), entries_(entries), entryCount_(count < kMaxSpinners ? count : kMaxSpinners) {}

void EntryListDlgProc::SetUpControls(HWND hWnd) {
    // Entry i of the table and spinners_[i] belong together throughout the class. The constructor
    // has already limited entryCount_ to kMaxSpinners.
    for (int i = 0; i < entryCount_; ++i) {
        const EntrySpinner& e = entries_[i];
        ISpinnerControl* s = GetISpinner(GetDlgItem(hWnd, e.spinnerId));
        spinners_[i] = s;
        // A control absent from the dialog leaves a null slot, which the other methods check for
        // before use.
        if (!s) continue;
        // The table stores limits as floats for both kinds. The casts pick the integer overload,
        // so 256.0f is passed as 256.
        if (e.isFloat)
            s->SetLimits(e.low, e.high, e.limitCurrent ? TRUE : FALSE);
        else
            s->SetLimits(static_cast<int>(e.low), static_cast<int>(e.high),
                         e.limitCurrent ? TRUE : FALSE);
        s->LinkToEdit(GetDlgItem(hWnd, e.editId), e.isFloat ? EDITTYPE_FLOAT : EDITTYPE_INT);
        if (e.autoScale) {
            s->SetAutoScale(TRUE);
            s->SetResetValue(1.0f);
        }
    }
}

void EntryListDlgProc::ReleaseControls() {
    // The base part goes first, so the pick mode has ended before the spinners are released.
    ListRolloutDlgProc::ReleaseControls();
    for (ISpinnerControl*& s : spinners_) {
        ReleaseISpinner(s);
        // A null slot makes ShowSelection and SpinnerMessage pass over a spinner that is gone.
        s = nullptr;
    }
}

void EntryListDlgProc::BindView(HWND list) {
    view.Attach(list, block);
}

ISpinnerControl* EntryListDlgProc::SpinnerFor(ParamID table) const {
    // Null means either that the table has no spinner in this rollout or that the dialog lacks the
    // control; callers treat both alike.
    for (int i = 0; i < entryCount_; ++i)
        if (entries_[i].table == table) return spinners_[i];
    return nullptr;
}

// Handles what the entry lists have in common: a list notification refreshes the spinners, and the
// arrows move the current entry by one row where the family allows it. Other ids are ignored.
void EntryListDlgProc::Command(TimeValue t, HWND hWnd, int id) {
    if (id == kCtlNodeList) {
        ShowSelection(hWnd);
    } else if (view.Family().movable && (id == kCtlUp || id == kCtlDown)) {
        view.MoveCurrent(id == kCtlUp ? -1 : +1);
    }
}

void EntryListDlgProc::ShowSelection(HWND hWnd) {
    for (int i = 0; i < entryCount_; ++i) {
        ISpinnerControl* s = spinners_[i];
        if (!s) continue;
        const EntrySpinner& e = entries_[i];
        if (e.isFloat) {
            float v = 0.0f;
            // Selected entries that differ, such as slopes of 30 and 45, have no common value, so
            // the spinner is shown as indeterminate.
            s->SetIndeterminate(CommonValue(view, e.table, v) ? FALSE : TRUE);
            // FALSE keeps the spinner from sending a change message, which would write the
            // displayed value back into every selected entry.
            s->SetValue(v, FALSE);
        } else {
            int v = 0;
            s->SetIndeterminate(CommonValue(view, e.table, v) ? FALSE : TRUE);
            s->SetValue(v, FALSE);
        }
    }
}

void EntryListDlgProc::SpinnerMessage(int id) {
    for (int i = 0; i < entryCount_; ++i) {
        const EntrySpinner& e = entries_[i];
        // The message may carry the id of the spinner or of its edit field; 1118 and 1117 both
        // lead to the down slope row.
        if (e.spinnerId != id && e.editId != id) continue;
        ISpinnerControl* s = spinners_[i];
        if (!s) return;
        if (e.isFloat)
            SetSelected(view, e.table, s->GetFVal());
        else
            SetSelected(view, e.table, s->GetIVal());
        // Called once the new value is in the table and before the repaint, so a derived rollout
        // can react to the stored value.
        EntryWritten(e);
        view.Repaint();
        return;
    }
}

// --- Platforms ----------------------------------------------------------------------

PlatformListDlgProc::PlatformListDlgProc()
    : EntryListDlgProc(NodeList::Platforms, kPlatformSpinners,
                       static_cast<int>(std::size(kPlatformSpinners))) {}

NodeListPickMode& PlatformListDlgProc::PickMode() {
    return *GetPickPlatformObjectNode();
}

// --- Insert -------------------------------------------------------------------------

InsertListDlgProc::InsertListDlgProc()
    : EntryListDlgProc(NodeList::Insert, kInsertSpinners,
                       static_cast<int>(std::size(kInsertSpinners))) {}

NodeListPickMode& InsertListDlgProc::PickMode() {
    return *GetPickInsertObjectNode();
}

void InsertListDlgProc::ShowSelection(HWND hWnd) {
    // The base fills the id spinner first; the code below then decides whether it can be used.
    EntryListDlgProc::ShowSelection(hWnd);
    ISpinnerControl* idSpinner = SpinnerFor(kInsertId);
    int type = 0;
    if (CommonValue(view, kInsertType, type)) {
        // The id applies to type 1 only. For type 2 the hole button is checked and the spinner is
        // disabled.
        if (idSpinner) idSpinner->Enable(type == 1 ? TRUE : FALSE);
        CheckDlgButton(hWnd, kCtlDoNotChange, type == 0 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(hWnd, kCtlSetId, type == 1 ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(hWnd, kCtlHole, type == 2 ? BST_CHECKED : BST_UNCHECKED);
    } else {
        // Mixed types, or no common value for another reason, leave all three buttons unchecked,
        // so none of them claims to describe the whole selection.
        CheckDlgButton(hWnd, kCtlDoNotChange, BST_UNCHECKED);
        CheckDlgButton(hWnd, kCtlSetId, BST_UNCHECKED);
        CheckDlgButton(hWnd, kCtlHole, BST_UNCHECKED);
        if (idSpinner) idSpinner->Enable(FALSE);
    }
    // Mixed split values leave the check box as it was.
    int split = 0;
    if (CommonValue(view, kInsertSplit, split))
        CheckDlgButton(hWnd, kCtlSplit, split != 0 ? BST_CHECKED : BST_UNCHECKED);
}

void InsertListDlgProc::Command(TimeValue t, HWND hWnd, int id) {
    // May be null, hence the test before each use.
    ISpinnerControl* idSpinner = SpinnerFor(kInsertId);
    switch (id) {
    case kCtlSetId:
        // The spinner is switched here directly because these cases do not go through
        // ShowSelection. The same holds for the two cases below, which disable it.
        if (idSpinner) idSpinner->Enable(TRUE);
        SetSelected(view, kInsertType, 1);
        break;
    case kCtlDoNotChange:
        if (idSpinner) idSpinner->Enable(FALSE);
        SetSelected(view, kInsertType, 0);
        break;
    case kCtlHole:
        if (idSpinner) idSpinner->Enable(FALSE);
        SetSelected(view, kInsertType, 2);
        break;
    case kCtlSplit:
        // The new state is read from the dialog and written to all selected entries, which also
        // settles a mixed selection on one value.
        SetSelected(view, kInsertSplit, IsDlgButtonChecked(hWnd, kCtlSplit) == BST_CHECKED ? 1 : 0);
        break;
    default:
        // List notifications and the arrows are left to the base. Returning here skips the
        // repaint, which serves only the table writes made above.
        EntryListDlgProc::Command(t, hWnd, id);
        return;
    }
    view.Repaint();
}
