// The edge-gradient map's rollout in the material editor (dialog 101): the user
// dialog procedure beside the automatic parameter map. The parameter map runs the
// map's parameters (distance, angle, the edge conditions, c_mult, the material id
// range); this procedure runs the rest: the ramp control (259), the selected
// marker's controls - position 300/309 in relative or world units (check 251),
// colour 284 and transparency colour 287, colour map 289 and transparency map 293
// with their on-checks 248 and 255, in and out shapes 275 and 277 -, the
// enabling of the condition controls, and the choosing and dropping of maps for
// the selected marker.
//
// The map creates one procedure each time the material editor asks for its
// dialog and keeps a link to it while the rollout is open; the procedure ends
// with its rollout (WM_DESTROY releases the controls and clears the map's link,
// then the host deletes it). It is also the map's ParamDlg to the material
// editor: SetThing moves it to another map while the rollout stays open, and the
// drag-and-drop manager of the two map buttons asks it which sub-map a button
// stands for (2i colour map, 2i + 1 transparency map of marker i).
//
// "The selected marker" is always the map's ramp's first marker with
// MarkerSelected, read when it is needed. Without one the marker controls keep
// their contents and their changes are ignored.
//
// Sound behaviour where the rollout could fail:
//  - the ramp control's kRampMarkerChosen / kRampMarkerMoved are taken only from
//    the control this rollout bound (wParam), and their marker address (lParam)
//    is looked at only as null or not: the marker shown is the ramp's selected
//    one, read when the message arrives, so an address that later edits moved
//    or freed is never followed;
//  - a typed position is refused when it is not finite and otherwise held in
//    [0, 1] before the markers are re-sorted; in world units with Distance below
//    1e-5 the typed value is ignored; in both cases spinner 309 shows the stored
//    position again;
//  - the procedure that the block description holds for the rollout is cleared
//    when this one ends, so that no later rollout finds a deleted procedure.
//
// All of it runs on the user-interface thread; render threads may read the ramp
// meanwhile (every marker edit publishes a new snapshot, GradientRamp.h).
#pragma once

#include "platform/params/ParamBlock2.h"
#include "platform/render/ParamDlg.h"
#include "platform/render/TexDADMgr.h"
#include "texmap/GradientEdge.h"
#include "texmap/GradientRampControl.h"

class ICustButton;
class IColorSwatch;
class IMtlParams;
class ISpinnerControl;

// The controls of dialog 101 that the procedure runs.
enum GradientEdgeRolloutId : int {
    kIdcColorMapOn = 248,
    kIdcWorldUnits = 251,
    kIdcTransparencyMapOn = 255,
    kIdcRamp = 259,
    kIdcInShape = 275,
    kIdcOutShape = 277,
    kIdcColorSwatch = 284,
    kIdcTransparencySwatch = 287,
    kIdcColorMapButton = 289,
    kIdcTransparencyMapButton = 293,
    kIdcPositionEdit = 300,
    kIdcPositionSpin = 309,
};

// The material editor's request to choose a map for a sub-map slot (wParam the
// slot, lParam the map).
constexpr UINT kMtlEditChooseSubMap = 0x4402;

// The ramp position that a value typed into spinner 309 stands for: the value
// itself in relative units, the value divided by Distance in world units, held in
// [0, 1]. False (position untouched) for a value or quotient that is not finite,
// and in world units for a Distance below 1e-5 or not finite (the map is off, and
// the division would run away).
bool TypedRampPosition(float value, bool world, float distance, float& position);

class GradientEdgeDlgProc : public ParamMap2UserDlgProc,
                            public ParamDlg,
                            public GradientEdgeRollout,
                            private RampEditor {
  public:
    GradientEdgeDlgProc(GradientEdge* map, IMtlParams* mtlParams, HWND editorWindow);
    ~GradientEdgeDlgProc() override;

    // Answers 1 for WM_INITDIALOG, 0 otherwise; the time and the parameter map
    // are not used.
    INT_PTR DlgProc(TimeValue t, IParamMap2* paramMap, HWND hWnd, UINT msg, WPARAM wParam,
                    LPARAM lParam) override;
    void DeleteThis() override { delete this; }
    // Moves the rollout to map m (nothing for a target of another class; null
    // leaves the rollout without a map).
    void SetThing(ReferenceTarget* m) override;

    Class_ID ClassID() override;
    ReferenceTarget* GetThing() override;
    void SetTime(TimeValue t) override;
    // Updates the map at the material editor's time, shows its map buttons and
    // tells the editor that the material changed.
    void ReloadDialog() override;
    void ActivateDlg(BOOL) override {}
    // 2i for button 289, 2i + 1 for button 293 (i the selected marker; marker 0
    // is selected when none is), -1 for any other window.
    int FindSubTexFromHWND(HWND hwnd) override;
    int FindSubMtlFromHWND(HWND) override { return -1; }

    // Whether a rollout has opened on this procedure (WM_INITDIALOG).
    bool Opened() const { return panel != nullptr; }
    // The map buttons' captions: the selected marker's maps, "None" without one.
    void UpdateMapButtons() override;
    void ReleaseControls();

  private:
    RampMarker* InsertMarker(float position, const AColor& color) override;
    RampMarker* DuplicateSelected(float position) override;
    void DeleteMarkerAt(float position, float tolerance) override;
    RampMarker* MoveMarker(int index, float position) override;

    RampMarker* selected();
    bool worldMode() const;
    // The selected marker's position as spinner 309 shows it (world: times the
    // map's Distance).
    float shownPosition(const RampMarker& m) const;
    // Links edit 300 to spinner 309 for the current mode with its limits (relink),
    // then shows the position (with or without notification).
    void showPosition(const RampMarker& m, bool relink, BOOL notify);
    // Writes a field of the selected marker (through edit) and publishes it.
    template <class Edit> bool editSelected(Edit&& edit);
    void showMarker();
    void applyEnabling(int check);
    void spinnerChanged(int id);
    void repaintRamp(WPARAM wParam, LPARAM lParam);

    HWND editorWindow;
    HWND panel = nullptr;
    int dialogValid = 0;
    IMtlParams* mtlParams;
    ICustButton* colorMapButton = nullptr;
    ICustButton* transparencyMapButton = nullptr;
    GradientEdge* map;
    IColorSwatch* colorSwatch = nullptr;
    IColorSwatch* transparencySwatch = nullptr;
    IGradientRamp* rampControl = nullptr;
    TexDADMgr dadManager;
};
