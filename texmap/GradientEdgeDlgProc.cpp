// The edge-gradient map's rollout: its dialog procedure, the selected marker's
// controls and the map buttons.
#include "GradientEdgeDlgProc.h"

#include <cmath>

#include "module/ModuleInstance.h"
#include "platform/render/MaterialEditor.h"
#include "platform/ui/ColorSwatch.h"
#include "platform/ui/CustButton.h"
#include "platform/ui/HSVDlg.h"
#include "platform/ui/Spinner.h"
#include "platform/win32/user/Dialog.h"
#include "platform/win32/user/MessageQueue.h"
#include "platform/win32/user/Window.h"
#include "texmap/GradientEdgeBlock.h"
#include "texmap/GradientEdgeClassDesc.h"

namespace {

// The host's third spinner notification beside CC_SPINNER_CHANGE and
// CC_SPINNER_BUTTONUP.
constexpr UINT kSpinnerChanged = 0x658;
// Upper limit of the position spinner in world units; in relative units it is 1.
constexpr float kWorldLimit = 10000000.0f;
// Below this Distance the map is off, and a world position cannot be turned back
// into a ramp position.
constexpr float kMinDistance = 0.00001f;

// A spinner of the dialog for one step; released when the step ends.
class Spinner {
  public:
    // Tests false when the dialog gives no spinner for the id, so callers check it before use.
    Spinner(HWND panel, int id) : s_(GetISpinner(GetDlgItem(panel, id))) {}
    ~Spinner() { ReleaseISpinner(s_); }
    Spinner(const Spinner&) = delete;
    Spinner& operator=(const Spinner&) = delete;
    ISpinnerControl* operator->() const { return s_; }
    explicit operator bool() const { return s_ != nullptr; }

  private:
    ISpinnerControl* s_;
};

void EnableSpinner(HWND panel, int id, bool on) {
    if (Spinner s{panel, id}) s->Enable(on ? TRUE : FALSE);
}

bool Checked(HWND panel, int id) {
    return IsDlgButtonChecked(panel, id) == BST_CHECKED;
}

UINT CheckState(BYTE on) {
    return on ? BST_CHECKED : BST_UNCHECKED;
}

} // namespace

bool TypedRampPosition(float value, bool world, float distance, float& position) {
    // Written as a negated comparison so that a NaN distance is refused too, since it fails every
    // ordering test.
    if (world && !(distance >= kMinDistance && std::isfinite(distance))) return false;
    // With distance 20, a world value of 5 gives 0.25, and 30 gives 1.5, which is then held to 1.
    // The quotient is tested apart from the value because a huge value over a tiny distance can
    // overflow to infinity.
    const float pos = world ? value / distance : value;
    if (!std::isfinite(value) || !std::isfinite(pos)) return false;
    position = pos < 0.0f ? 0.0f : pos > 1.0f ? 1.0f : pos;
    return true;
}

GradientEdgeDlgProc::GradientEdgeDlgProc(GradientEdge* map, IMtlParams* mtlParams,
                                         HWND editorWindow)
    : editorWindow(editorWindow), mtlParams(mtlParams), map(map), dadManager(this) {}

GradientEdgeDlgProc::~GradientEdgeDlgProc() {
    ReleaseControls();
    ParamBlockDesc2* desc = GetGradientEdgeBlockDesc();
    // Only this object's own registration is cleared; another procedure may have been set on the
    // shared description since.
    if (desc->GetUserDlgProc(kGradientEdgeMapId) == this)
        desc->SetUserDlgProc(kGradientEdgeMapId, nullptr);
}

// The address is good only until the next marker edit, which may reorder or drop markers, so
// callers ask again after anything that can edit the ramp.
RampMarker* GradientEdgeDlgProc::selected() {
    return map ? map->Ramp().FirstWithFlags(MarkerSelected) : nullptr;
}

bool GradientEdgeDlgProc::worldMode() const {
    return panel && Checked(panel, kIdcWorldUnits);
}

// Dereferences the map unchecked in world mode; callers pass a marker obtained from selected(),
// which yields none without a map.
float GradientEdgeDlgProc::shownPosition(const RampMarker& m) const {
    return worldMode() ? map->Params().distance * m.position : m.position;
}

void GradientEdgeDlgProc::showPosition(const RampMarker& m, bool relink, BOOL notify) {
    Spinner s(panel, kIdcPositionSpin);
    if (!s) return;
    if (relink) {
        const bool world = worldMode();
        // Limits and edit type are switched before the value is set, so that a world position such
        // as 5 is not measured against the relative range of 0 to 1.
        s->SetLimits(0.0f, world ? kWorldLimit : 1.0f, FALSE);
        s->LinkToEdit(GetDlgItem(panel, kIdcPositionEdit),
                      world ? EDITTYPE_UNIVERSE : EDITTYPE_FLOAT);
    }
    s->SetValue(shownPosition(m), notify);
}

// Returns false, without calling edit, when no marker is selected. The reference handed to edit
// must not be kept, because the publishing step that follows works on the marker list.
template <class Edit> bool GradientEdgeDlgProc::editSelected(Edit&& edit) {
    RampMarker* s = selected();
    if (!s) return false;
    edit(*s);
    // Publishes the change to render threads; positions did not move, so the list
    // keeps its shape and the map's marker references stay as they are.
    map->Ramp().SortAndMerge();
    return true;
}

INT_PTR GradientEdgeDlgProc::DlgProc(TimeValue, IParamMap2*, HWND hWnd, UINT msg, WPARAM wParam,
                                     LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        // Set before anything else, since the helpers below find their controls through it.
        panel = hWnd;
        RampMarker* s = selected();
        for (int id : {kIdcInShape, kIdcOutShape}) {
            HWND list = GetDlgItem(panel, id);
            SendMessageW(list, CB_RESETCONTENT, 0, 0);
            // The entries follow the ramp-shape order, so an entry's index is the shape's value:
            // index 2 is string 215. A missing text still adds an empty entry, which keeps the
            // later indexes right.
            for (int str = kStrShapeLinear; str <= kStrShapeNo; ++str) {
                const MCHAR* text = GetString(str);
                SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : u""));
            }
            if (s)
                SendMessageW(list, CB_SETCURSEL, id == kIdcInShape ? s->inShape : s->outShape, 0);
        }
        colorMapButton = GetICustButton(GetDlgItem(panel, kIdcColorMapButton));
        transparencyMapButton = GetICustButton(GetDlgItem(panel, kIdcTransparencyMapButton));
        for (ICustButton* b : {colorMapButton, transparencyMapButton})
            if (b) b->SetDADMgr(&dadManager);
        if (map) {
            rampControl = BindGradientRamp(GetDlgItem(panel, kIdcRamp), &map->Ramp(), this);
            if (rampControl) PaintGradientRamp(rampControl->window);
        }
        // Read again because binding the ramp control hands it the ramp and this rollout as its
        // editor.
        s = selected();
        if (s) {
            if (Spinner sp{panel, kIdcPositionSpin}) sp->SetScale(0.01f);
            showPosition(*s, true, TRUE);
            // The notifying call above can come back through spinnerChanged and move the marker,
            // so the old address is not used any further.
            s = selected();
        }
        colorSwatch = GetIColorSwatch(GetDlgItem(panel, kIdcColorSwatch),
                                      s ? ColorRefOf(s->color) : 0, u"Color");
        transparencySwatch = GetIColorSwatch(GetDlgItem(panel, kIdcTransparencySwatch),
                                             s ? ColorRefOf(s->transparencyColor) : 0, u"Color");
        if (s) {
            CheckDlgButton(panel, kIdcColorMapOn, CheckState(s->colorMapOn));
            CheckDlgButton(panel, kIdcTransparencyMapOn, CheckState(s->transparencyMapOn));
        }
        if (Spinner d{panel, kIdcDistanceSpin}) {
            d->SetAutoScale(TRUE);
            d->SetResetValue(0.1f);
        }
        // The range check is left out because the material id case already takes it into account;
        // running it alone could enable the id spinners while the material id check is off.
        for (int check : {kIdcComplanar, kIdcSmooth, kIdcMatId})
            applyEnabling(check);
        return 1;
    }
    case WM_PAINT:
        if (!dialogValid) {
            // Set before the reload, so that a paint arriving during it does not start another
            // one; later paints skip the reload.
            dialogValid = 1;
            ReloadDialog();
        }
        return 0;
    case WM_DESTROY:
        ReleaseControls();
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        switch (id) {
        case kIdcSmooth:
        case kIdcComplanar:
        case kIdcMatId:
        case kIdcMatIdRange:
            applyEnabling(id);
            break;
        case kIdcColorMapOn:
            editSelected([&](RampMarker& m) { m.colorMapOn = Checked(panel, id) ? 1 : 0; });
            break;
        case kIdcTransparencyMapOn:
            editSelected([&](RampMarker& m) { m.transparencyMapOn = Checked(panel, id) ? 1 : 0; });
            break;
        case kIdcWorldUnits:
            // The stored position stays relative; only its display changes. With distance 20, a
            // marker at 0.25 switches from 0.25 to 5.
            if (RampMarker* s = selected()) showPosition(*s, true, TRUE);
            break;
        case kIdcInShape:
        case kIdcOutShape:
            // Combo boxes send other notifications through the same command, such as opening or
            // losing focus; only a new selection may write the marker.
            if (HIWORD(wParam) != CBN_SELCHANGE) break;
            editSelected([&](RampMarker& m) {
                int shape =
                    static_cast<int>(SendMessageW(GetDlgItem(panel, id), CB_GETCURSEL, 0, 0));
                // An empty selection is reported as -1 and is stored as the first shape.
                if (shape < 0) shape = 0;
                (id == kIdcInShape ? m.inShape : m.outShape) = shape;
            });
            repaintRamp(wParam, lParam);
            if (map) map->ReleaseViewportTexture();
            break;
        case kIdcColorMapButton:
        case kIdcTransparencyMapButton:
            if (map) {
                const int i = map->Ramp().SelectedIndex(MarkerSelected);
                // Marker 3 gives slot 6 for its colour map and 7 for its transparency map. The
                // request is posted, so the editor handles it after this message is finished.
                const WPARAM slot = 2 * i + (id == kIdcTransparencyMapButton ? 1 : 0);
                PostMessageW(map->mtlEditorWnd, kMtlEditChooseSubMap, slot,
                             reinterpret_cast<LPARAM>(static_cast<Texmap*>(map)));
            }
            break;
        default:
            break;
        }
        return 0;
    }
    // All three notifications take the same path, so the marker follows the spinner during a drag
    // as well as at its end.
    case kSpinnerChanged:
    case CC_SPINNER_CHANGE:
    case CC_SPINNER_BUTTONUP:
        spinnerChanged(LOWORD(wParam));
        return 0;
    case CC_COLOR_CHANGE:
    // Also reached from showMarker, whose swatch updates notify; the colour then written is the
    // one just shown.
    case CC_COLOR_CLOSE: {
        const int id = LOWORD(wParam);
        if (id == kIdcColorSwatch && colorSwatch)
            editSelected([&](RampMarker& m) { m.color = colorSwatch->GetAColor(); });
        else if (id == kIdcTransparencySwatch && transparencySwatch)
            editSelected(
                [&](RampMarker& m) { m.transparencyColor = transparencySwatch->GetAColor(); });
        repaintRamp(wParam, lParam);
        return 0;
    }
    case kRampMarkerChosen:
    case kRampMarkerMoved: {
        // Only from the control this rollout bound; its marker address may be
        // stale by now, so the ramp's selected marker is shown instead.
        if (!rampControl || reinterpret_cast<HWND>(wParam) != rampControl->window || !lParam)
            return 0;
        RampMarker* s = selected();
        if (!s) return 0;
        // A move changes nothing but the position, so the other controls are refreshed only when
        // another marker is chosen.
        if (msg == kRampMarkerMoved)
            showPosition(*s, false, TRUE);
        else
            showMarker();
        return 0;
    }
    default:
        return 0;
    }
}

void GradientEdgeDlgProc::showMarker() {
    RampMarker* s = selected();
    if (!s || !panel) return;
    // Copies: the swatches' notifications write the marker back (and publish).
    const RampMarker shown = *s;
    if (colorSwatch) colorSwatch->SetAColor(shown.color, TRUE);
    if (transparencySwatch) transparencySwatch->SetAColor(shown.transparencyColor, TRUE);
    // No notification here, otherwise showing a marker would run the move path in spinnerChanged.
    showPosition(shown, false, FALSE);
    // Setting a selection or a check by message sends no command back to the dialog, so these
    // lines do not write to the marker.
    SendMessageW(GetDlgItem(panel, kIdcInShape), CB_SETCURSEL, shown.inShape, 0);
    SendMessageW(GetDlgItem(panel, kIdcOutShape), CB_SETCURSEL, shown.outShape, 0);
    SendMessageW(GetDlgItem(panel, kIdcColorMapOn), BM_SETCHECK, CheckState(shown.colorMapOn), 0);
    SendMessageW(GetDlgItem(panel, kIdcTransparencyMapOn), BM_SETCHECK,
                 CheckState(shown.transparencyMapOn), 0);
    UpdateMapButtons();
}

void GradientEdgeDlgProc::spinnerChanged(int id) {
    RampMarker* s = selected();
    if (!s) return;
    if (id == kIdcDistanceSpin) {
        // The distance goes to the map before the position is shown, because the world display
        // multiplies by it: a marker at 0.25 goes from 5 to 10 when distance rises from 20 to 40.
        if (Spinner d{panel, id}) map->SetDistance(d->GetFVal());
        showPosition(*s, false, FALSE);
    } else if (id == kIdcPositionSpin) {
        float value = 0.0f;
        if (Spinner p{panel, id}) value = p->GetFVal();
        float pos = 0.0f;
        if (!TypedRampPosition(value, worldMode(), map->Params().distance, pos)) {
            showPosition(*s, false, FALSE);
        } else {
            // Moving can re-sort the markers, so the marker is named by index going in and its
            // address is taken anew from the result, which may be null. In world units with
            // distance 20, typing 30 stores 1 and the spinner is set back to 20.
            s = map->MoveMarker(map->Ramp().IndexOf(s), pos);
            // A value held into [0, 1] shows as what the marker holds.
            if (s && shownPosition(*s) != value) showPosition(*s, false, FALSE);
        }
    }
    PostMessageW(GetDlgItem(panel, kIdcRamp), kRampRepaint, 0, 0);
}

void GradientEdgeDlgProc::repaintRamp(WPARAM wParam, LPARAM lParam) {
    if (panel) PostMessageW(GetDlgItem(panel, kIdcRamp), kRampRepaint, wParam, lParam);
}

// Sets the controls that depend on one check box from its present state, so it serves both the
// opening of the dialog and later clicks.
void GradientEdgeDlgProc::applyEnabling(int check) {
    if (!panel) return;
    const bool on = Checked(panel, check);
    switch (check) {
    case kIdcSmooth:
        EnableWindow(GetDlgItem(panel, kIdcSmoothEquals), on);
        EnableWindow(GetDlgItem(panel, kIdcSmoothDifference), on);
        break;
    case kIdcComplanar:
        EnableSpinner(panel, kIdcAngleSpin, on);
        break;
    case kIdcMatId: {
        for (int id : {kIdcMatIdRange, kIdcMatIdEquals, kIdcMatIdDifference})
            EnableWindow(GetDlgItem(panel, id), on);
        // The two id spinners need both checks: turning material id off disables them even while
        // the range check stays set.
        const bool range = on && Checked(panel, kIdcMatIdRange);
        EnableSpinner(panel, kIdcMatId1Spin, range);
        EnableSpinner(panel, kIdcMatId2Spin, range);
        break;
    }
    case kIdcMatIdRange:
        EnableSpinner(panel, kIdcMatId1Spin, on);
        EnableSpinner(panel, kIdcMatId2Spin, on);
        break;
    default:
        break;
    }
}

void GradientEdgeDlgProc::SetThing(ReferenceTarget* m) {
    auto* next = dynamic_cast<GradientEdge*>(m);
    // A null target passes and detaches the rollout; a target of another class leaves the present
    // map in place.
    if (m && !next) return;
    // The old map's link is dropped only if it still points here, and before the new one is made,
    // so that setting the same map again ends with the link in place.
    if (map && map->dlgProc == this) map->dlgProc = nullptr;
    map = next;
    if (map) map->dlgProc = this;
    if (rampControl) {
        // The control is pointed at the new ramp before it is painted, so it does not draw from
        // the previous map's markers.
        rampControl->ramp = map ? &map->Ramp() : nullptr;
        PaintGradientRamp(rampControl->window);
        showMarker();
    }
    UpdateMapButtons();
}

Class_ID GradientEdgeDlgProc::ClassID() {
    return kGradientEdgeClassID;
}

ReferenceTarget* GradientEdgeDlgProc::GetThing() {
    return map;
}

void GradientEdgeDlgProc::SetTime(TimeValue t) {
    if (!map) return;
    // Update needs an interval to work on; this one starts empty and its result is dropped.
    Interval v;
    v.SetEmpty();
    map->Update(t, v);
}

void GradientEdgeDlgProc::ReloadDialog() {
    if (!map) return;
    Interval v;
    v.SetEmpty();
    // Without editor parameters the update runs at time 0.
    map->Update(mtlParams ? mtlParams->GetTime() : 0, v);
    UpdateMapButtons();
    if (mtlParams) mtlParams->MtlChanged();
}

int GradientEdgeDlgProc::FindSubTexFromHWND(HWND hwnd) {
    // The null window is turned away first, since a missing button also yields null from the
    // lookup and would compare equal to it.
    if (!map || !panel || !hwnd) return -1;
    const bool colour = hwnd == GetDlgItem(panel, kIdcColorMapButton);
    if (!colour && hwnd != GetDlgItem(panel, kIdcTransparencyMapButton)) return -1;
    return 2 * map->Ramp().SelectedIndex(MarkerSelected) + (colour ? 0 : 1);
}

void GradientEdgeDlgProc::UpdateMapButtons() {
    RampMarker* s = selected();
    if (!s) return;
    auto caption = [](Texmap* t) { return t ? t->GetFullName() : MSTR(u"None"); };
    // The caption is a temporary string that lives to the end of the statement, so its characters
    // are valid only during this call.
    if (colorMapButton) colorMapButton->SetText(caption(s->colorMap).c_str());
    if (transparencyMapButton) transparencyMapButton->SetText(caption(s->transparencyMap).c_str());
}

// Runs at window destruction and again from the destructor; each pointer is nulled after its
// release, so the second pass has no control left to release twice. The map pointer itself is
// kept.
void GradientEdgeDlgProc::ReleaseControls() {
    if (map && map->dlgProc == this) map->dlgProc = nullptr;
    ReleaseIColorSwatch(colorSwatch);
    ReleaseIColorSwatch(transparencySwatch);
    colorSwatch = transparencySwatch = nullptr;
    ReleaseICustButton(colorMapButton);
    ReleaseICustButton(transparencyMapButton);
    colorMapButton = transparencyMapButton = nullptr;
    delete rampControl;
    rampControl = nullptr;
}

// Marker edits from the ramp control go through the map and not straight to the ramp, because the
// map must renumber its references to the marker maps whenever markers are added, dropped or
// reordered.
RampMarker* GradientEdgeDlgProc::InsertMarker(float position, const AColor& color) {
    return map ? map->InsertMarker(position, color) : nullptr;
}
RampMarker* GradientEdgeDlgProc::DuplicateSelected(float position) {
    return map ? map->DuplicateSelected(position) : nullptr;
}
void GradientEdgeDlgProc::DeleteMarkerAt(float position, float tolerance) {
    if (map) map->DeleteMarkerAt(position, tolerance);
}
// The index counts markers before the move; the caller should use the returned marker, as sorting
// may have given it another place.
RampMarker* GradientEdgeDlgProc::MoveMarker(int index, float position) {
    return map ? map->MoveMarker(index, position) : nullptr;
}
