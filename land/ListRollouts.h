// The user dialog procedures of the land object's list rollouts: "Splines"
// (dialog 148), "Platforms" (149), "Insert" (150) and "UVWMap" (151,
// UVWMapListDlgProc.h). Each is one module-level object shared by every land
// object; the land object's BeginEditParams points it at the object whose
// rollouts open (SetThing). Every read and write of the block uses time 0, and
// every message answers 0.
//
// Common to the four:
//   WM_INITDIALOG   "Add" (1022) becomes a check button; the rollout's spinners
//                   are set up; the view is bound to the list (1179); the
//                   selection is cleared (a slot list's Attach already shows the
//                   empty selection in the value controls)
//   WM_DESTROY      ends the list's pick mode if it runs for this list, then
//                   releases the button and the spinners
//   command 1022    "Add": stores the view and the button in the list's pick
//                   mode and asks the core interface to set it
//   command 1023    "Remove": RemoveSelected
//
// Platforms, Insert and UVWMap also:
//   command 1179    the list's selection changed: each spinner shows CommonValue
//                   of its table, indeterminate when the entries differ or none
//                   is selected
//   CC_SPINNER_CHANGE, CC_SPINNER_BUTTONUP of a per-entry spinner or its edit:
//                   SetSelected of the spinner's value into its table, then the
//                   list repaints at once
//
// Insert also: "Set ID" (1121), "Do not change" (1122), "Hole" (1123) write
// "Insert_type" 1, 0, 2 and enable the id spinner for 1 only; "Split" (1124)
// writes the check box's state; "UP" (1013) and "DW" (1014) move the current
// entry.
#pragma once

#include "NodeListBoxView.h"
#include "platform/params/ParamBlock2.h"

class ICustButton;
class ISpinnerControl;
class NodeListPickMode;

// Controls of the list rollouts.
constexpr int kCtlAdd = 1022;
constexpr int kCtlRemove = 1023;
constexpr int kCtlUp = 1013;
constexpr int kCtlDown = 1014;
constexpr int kCtlSetId = 1121;
constexpr int kCtlDoNotChange = 1122;
constexpr int kCtlHole = 1123;
constexpr int kCtlSplit = 1124;

// One per-entry spinner of a list rollout. Its limits are the rollout's own, not
// the block's ranges: material ids start at 2, the strip map channel at 2, strip
// widths and outlines at 0.001.
struct EntrySpinner {
    int spinnerId;
    int editId;
    ParamID table;
    bool isFloat;
    float low, high;
    bool limitCurrent;    // the current value is held within the limits
    bool autoScale;       // automatic scale on, reset value 1.0
    bool rebuildsOutline; // a write rebuilds the land object's outline shape
};

// The part of the four procedures that is the same for all.
class ListRolloutDlgProc : public ParamMap2UserDlgProc {
  public:
    INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam,
                    LPARAM lParam) override;
    // Module-level: closing a rollout does not delete it.
    void DeleteThis() override {}
    // Stores the land object's block (null for anything else).
    void SetThing(ReferenceTarget* m) override;

    virtual NodeListBoxView& View() = 0;
    virtual NodeListPickMode& PickMode() = 0;

    IParamBlock2* block = nullptr;
    ICustButton* addButton = nullptr;

  protected:
    void InitDialog(HWND hWnd);
    virtual void ReleaseControls();
    // The rollout's own controls, set up before the view is bound.
    virtual void SetUpControls(HWND hWnd) {}
    virtual void BindView(HWND list) = 0;
    virtual void Command(TimeValue t, HWND hWnd, int id) {}
    virtual void SpinnerMessage(int id) {}
};

class SplineListDlgProc : public ListRolloutDlgProc {
  public:
    NodeListBoxView& View() override { return view; }
    NodeListPickMode& PickMode() override;
    SplineListBoxView view;

  protected:
    void BindView(HWND list) override;
};

// The three lists with per-entry values.
class EntryListDlgProc : public ListRolloutDlgProc {
  public:
    NodeListBoxView& View() override { return view; }
    SlotListBoxView view;

  protected:
    EntryListDlgProc(NodeList list, const EntrySpinner* entries, int count);
    ~EntryListDlgProc() override = default;
    void SetUpControls(HWND hWnd) override;
    void ReleaseControls() override;
    void BindView(HWND list) override;
    void Command(TimeValue t, HWND hWnd, int id) override;
    void SpinnerMessage(int id) override;
    // Shows the selected entries' values in the rollout's controls.
    virtual void ShowSelection(HWND hWnd);
    // After a per-entry spinner wrote its value.
    virtual void EntryWritten(const EntrySpinner& entry) {}
    ISpinnerControl* SpinnerFor(ParamID table) const;

    static constexpr int kMaxSpinners = 5;
    const EntrySpinner* entries_;
    int entryCount_;
    ISpinnerControl* spinners_[kMaxSpinners] = {};
};

class PlatformListDlgProc : public EntryListDlgProc {
  public:
    PlatformListDlgProc();
    NodeListPickMode& PickMode() override;
};

class InsertListDlgProc : public EntryListDlgProc {
  public:
    InsertListDlgProc();
    NodeListPickMode& PickMode() override;

  protected:
    void Command(TimeValue t, HWND hWnd, int id) override;
    void ShowSelection(HWND hWnd) override;
};

// The module's dialog procedures.
SplineListDlgProc* GetSplineListDlgProc();
PlatformListDlgProc* GetPlatformListDlgProc();
InsertListDlgProc* GetInsertListDlgProc();
