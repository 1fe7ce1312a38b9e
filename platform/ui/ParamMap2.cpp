// Parameter maps: automatic controls bound to a block, the dialog procedure that
// serves them and forwards to the user procedure, and the pick-node mode.
#include "ParamMap2.h"

#include <vector>

#include "CustButton.h"
#include "RolloutPanel.h"
#include "Spinner.h"
#include "platform/core/Interface.h"
#include "platform/scene/INode.h"
#include "platform/viewport/ViewExp.h"
#include "platform/win32/user/Dialog.h"
#include "platform/win32/user/Window.h"

namespace {

// Ties dialog controls to a parameter block in both directions: Bind makes a record for each
// usable control from the block's description, Show copies a block value to its control, and Write
// copies a control's value to the block. The map's pointer reaches the dialog as its creation
// parameter and is kept in the window's data, where MapDlgProc finds it and hands each message to
// Message. Pick buttons work through the core interface's pick mode, whose callbacks return to the
// map. The rollout must go before the map is deleted, because its destruction messages still use
// the map.
class ParamMap2;

// Chooses between the integer and float calls of block and spinner; a type not listed here goes
// the float way.
bool IsIntParam(const ParamDef& d) {
    int b = BaseType(d.type);
    return b == TYPE_INT || b == TYPE_BOOL || b == TYPE_TIMEVALUE || b == TYPE_RADIOBTN_INDEX;
}

TimeValue Now() {
    return GetCOREInterface()->GetTime();
}

// The pick mode of one pick-node button.
class PickNodeMode : public PickModeCallback, public PickNodeCallback {
  public:
    PickNodeMode(ParamMap2* map, ParamID id) : map_(map), id_(id) {}
    BOOL HitTest(IObjParam* ip, HWND hWnd, ViewExp* vpt, IPoint2 m, int flags) override {
        // Passes itself as the filter, so Filter below decides which nodes count as a hit.
        return ip->PickNode(hWnd, m, this) ? TRUE : FALSE;
    }
    BOOL Pick(IObjParam* ip, ViewExp* vpt) override;
    BOOL RightClick(IObjParam* ip, ViewExp* vpt) override { return TRUE; }
    void EnterMode(IObjParam* ip) override;
    void ExitMode(IObjParam* ip) override;
    PickNodeCallback* GetFilter() override { return this; }
    BOOL Filter(INode* node) override { return node ? TRUE : FALSE; }

  private:
    ParamMap2* map_;
    ParamID id_;
};

struct Control {
    ParamID id = 0;
    int type = -1;            // control type of the description
    std::vector<int> ctrlIds; // spinner: edit, spinner; others: their ids
    ISpinnerControl* spinner = nullptr;
    ICustButton* button = nullptr;
    MSTR caption; // a pick button's template caption
    // Held by pointer so that the mode keeps its address when the record moves inside the vector;
    // the core interface is given that address.
    std::unique_ptr<PickNodeMode> pick;
};

class ParamMap2 : public IParamMap2 {
  public:
    ParamMap2(RolloutPanel* panel, MapID mapId, IParamBlock2* pb, ParamMap2UserDlgProc* proc)
        : panel_(panel), mapId_(mapId), pb_(pb), proc_(proc) {}
    // Usually finds nothing left, since WM_DESTROY has already released the controls; it matters
    // when the map dies without that message.
    ~ParamMap2() override { ReleaseControls(); }

    HWND GetHWnd() override { return hwnd_; }
    IParamBlock2* GetParamBlock() override { return pb_; }
    ParamBlockDesc2* GetDesc() override { return pb_ ? pb_->GetDesc() : nullptr; }
    MapID GetMapID() override { return mapId_; }
    void SetParamBlock(IParamBlock2* pb) override {
        // Descriptions are compared by address. The controls are not bound again, so their ids,
        // limits and scales must still fit the new block.
        if (!pb || (pb_ && pb->GetDesc() != pb_->GetDesc())) return;
        pb_ = pb;
        Invalidate();
    }
    void Invalidate() override {
        for (Control& c : controls_)
            Show(c);
    }
    void Invalidate(ParamID id, int tabIndex) override {
        for (Control& c : controls_)
            if (c.id == id) Show(c);
    }
    void SetUserDlgProc(ParamMap2UserDlgProc* proc) override { proc_ = proc; }
    ParamMap2UserDlgProc* GetUserDlgProc() override { return proc_; }
    void Enable(ParamID id, BOOL onOff) override {
        for (Control& c : controls_)
            if (c.id == id) {
                if (c.spinner)
                    c.spinner->Enable(onOff);
                else
                    for (int ctrl : c.ctrlIds)
                        EnableWindow(GetDlgItem(hwnd_, ctrl), onOff);
            }
    }
    RolloutPanel* GetPanel() override { return panel_; }

    INT_PTR Message(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void SetWindow(HWND hwnd) { hwnd_ = hwnd; }
    void Picked(ParamID id, INode* node);
    void ShowPickState(ParamID id, bool active);

  private:
    void Bind();
    void Show(Control& c);
    void Write(Control& c, int ctrlId, WPARAM wParam);
    void ReleaseControls();
    Control* ControlOf(int ctrlId);

    RolloutPanel* panel_;
    MapID mapId_;
    IParamBlock2* pb_;
    ParamMap2UserDlgProc* proc_;
    HWND hwnd_ = nullptr;
    std::vector<Control> controls_;
};

BOOL PickNodeMode::Pick(IObjParam* ip, ViewExp* vpt) {
    // Without a view the node is null, and Picked then leaves the parameter as it was.
    map_->Picked(id_, vpt ? vpt->GetClosestHit() : nullptr);
    return TRUE;
}
void PickNodeMode::EnterMode(IObjParam* ip) {
    map_->ShowPickState(id_, true);
}
void PickNodeMode::ExitMode(IObjParam* ip) {
    map_->ShowPickState(id_, false);
}

void ParamMap2::Bind() {
    ParamBlockDesc2* desc = GetDesc();
    if (!desc) return;
    const bool multi = (desc->flags & P_MULTIMAP) != 0;
    for (const ParamDef& d : desc->params) {
        // With P_MULTIMAP, map 3 skips a parameter whose p_ui names map 1; without the flag the
        // map number is ignored and both are bound.
        if (!d.ui.present || (multi && d.ui.mapId != mapId_)) continue;
        Control c;
        c.id = d.id;
        c.type = d.ui.controlType;
        c.ctrlIds = d.ui.ctrlIds;
        if (c.type == TYPE_SPINNER && c.ctrlIds.size() == 2) {
            c.spinner = GetISpinner(GetDlgItem(hwnd_, c.ctrlIds[1]));
            // Leaving before the push keeps no record, so later code can rely on a TYPE_SPINNER
            // record having a spinner.
            if (!c.spinner) continue;
            c.spinner->LinkToEdit(GetDlgItem(hwnd_, c.ctrlIds[0]), d.ui.editType);
            if (d.hasRange) {
                if (IsIntParam(d))
                    c.spinner->SetLimits(d.rangeLowI, d.rangeHighI, FALSE);
                else
                    c.spinner->SetLimits(d.rangeLowF, d.rangeHighF, FALSE);
            }
            // Negative means automatic scaling and positive a fixed scale; zero leaves the
            // spinner's own scale alone.
            if (d.ui.scale < 0.0f)
                c.spinner->SetAutoScale(TRUE);
            else if (d.ui.scale > 0.0f)
                c.spinner->SetScale(d.ui.scale);
            if (IsIntParam(d))
                c.spinner->SetResetValue(d.defInt);
            else
                c.spinner->SetResetValue(d.defFloat);
        } else if (c.type == TYPE_PICKNODEBUTTON && c.ctrlIds.size() == 1) {
            c.button = GetICustButton(GetDlgItem(hwnd_, c.ctrlIds[0]));
            if (!c.button) continue;
            c.button->SetType(CBT_CHECK);
            // Read before the first Show, which may replace the text with a node's name; this copy
            // is what Show puts back when the parameter holds no node.
            c.caption = c.button->GetText();
            c.pick = std::make_unique<PickNodeMode>(this, c.id);
        } else if (c.type != TYPE_SINGLECHEKBOX && c.type != TYPE_RADIO) {
            continue; // kinds the stand-in does not bind
        }
        // The record does not free its spinner and button handles by itself; from here on
        // ReleaseControls must do it.
        controls_.push_back(std::move(c));
    }
}

void ParamMap2::Show(Control& c) {
    if (!pb_) return;
    const ParamDef* d = GetDesc()->GetParamDef(c.id);
    if (!d) return;
    TimeValue t = Now();
    if (c.spinner) {
        c.spinner->SetIndeterminate(FALSE);
        // The FALSE suppresses notification. Otherwise showing a value would send
        // CC_SPINNER_CHANGE and write it straight back into the block.
        if (IsIntParam(*d))
            c.spinner->SetValue(pb_->GetInt(c.id, t), FALSE);
        else
            c.spinner->SetValue(pb_->GetFloat(c.id, t), FALSE);
    } else if (c.button) {
        INode* node = pb_->GetINode(c.id, t);
        c.button->SetText(node ? node->GetName() : c.caption.c_str());
    } else if (c.type == TYPE_SINGLECHEKBOX) {
        CheckDlgButton(hwnd_, c.ctrlIds[0], pb_->GetInt(c.id, t) ? BST_CHECKED : BST_UNCHECKED);
    } else if (c.type == TYPE_RADIO) {
        // The value is an index into the button list: with three buttons, 1 checks the second and
        // clears the others, while 5 clears all three.
        int v = pb_->GetInt(c.id, t);
        for (size_t k = 0; k < c.ctrlIds.size(); ++k)
            CheckDlgButton(hwnd_, c.ctrlIds[k],
                           static_cast<int>(k) == v ? BST_CHECKED : BST_UNCHECKED);
    }
}

// The pointer refers into controls_ and holds until that vector changes. A spinner is found by its
// edit's id as well as its own.
Control* ParamMap2::ControlOf(int ctrlId) {
    for (Control& c : controls_)
        for (int id : c.ctrlIds)
            if (id == ctrlId) return &c;
    return nullptr;
}

void ParamMap2::Write(Control& c, int ctrlId, WPARAM wParam) {
    if (!pb_) return;
    const ParamDef* d = GetDesc()->GetParamDef(c.id);
    if (!d) return;
    TimeValue t = Now();
    if (c.spinner) {
        if (IsIntParam(*d))
            pb_->SetValue(c.id, t, c.spinner->GetIVal());
        else
            pb_->SetValue(c.id, t, c.spinner->GetFVal());
    } else if (c.type == TYPE_SINGLECHEKBOX) {
        pb_->SetValue(c.id, t, IsDlgButtonChecked(hwnd_, ctrlId) == BST_CHECKED ? 1 : 0);
    } else if (c.type == TYPE_RADIO) {
        // Turns the clicked id back into its index: with ids 10, 11, 12 a click on 12 writes 2.
        for (size_t k = 0; k < c.ctrlIds.size(); ++k)
            if (c.ctrlIds[k] == ctrlId) pb_->SetValue(c.id, t, static_cast<int>(k));
    } else if (c.pick) {
        // Clicked while its own mode runs: SetPickMode ends it.
        GetCOREInterface()->SetPickMode(c.pick.get());
    }
}

void ParamMap2::Picked(ParamID id, INode* node) {
    // A pick that hit no node keeps the node already stored.
    if (!pb_ || !node) return;
    pb_->SetValue(id, Now(), node);
    // Shows the new node's name on the button, which the write above does not do itself.
    Invalidate(id, 0);
}

// Called as the pick mode starts and ends, so the button stays pressed for as long as the mode
// runs.
void ParamMap2::ShowPickState(ParamID id, bool active) {
    for (Control& c : controls_)
        if (c.id == id && c.button) c.button->SetCheck(active ? TRUE : FALSE);
}

void ParamMap2::ReleaseControls() {
    Interface* ip = GetCOREInterface();
    // Must precede the releases below: leaving the mode calls ShowPickState, which uses the button
    // handle, and clearing the list frees the mode object that the core interface would still
    // point to.
    for (Control& c : controls_)
        if (c.pick && ip->GetCurPickMode() == c.pick.get()) ip->ClearPickMode();
    for (Control& c : controls_) {
        ReleaseISpinner(c.spinner);
        ReleaseICustButton(c.button);
    }
    // An empty list makes a second call harmless, as when the destructor follows WM_DESTROY.
    controls_.clear();
}

INT_PTR ParamMap2::Message(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        hwnd_ = hwnd;
        Bind();
        Invalidate();
    } else if (msg == CC_SPINNER_CHANGE || (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)) {
        Control* c = ControlOf(LOWORD(wParam));
        // Spinner changes count only for spinner records and clicks only for the others. A
        // BN_CLICKED carrying a spinner's id compares false with true and is ignored.
        if (c && (msg == CC_SPINNER_CHANGE) == (c->spinner != nullptr))
            Write(*c, LOWORD(wParam), wParam);
    }
    INT_PTR r = 0;
    // The procedure is looked up for each message, so one set by SetUserDlgProc gets the next
    // message.
    if (proc_) r = proc_->DlgProc(Now(), this, hwnd, msg, wParam, lParam);
    if (msg == WM_DESTROY) {
        // The rollout's last message for the map: nothing after it reaches the procedure.
        ReleaseControls();
        // Messages that arrive after WM_DESTROY then find no map in MapDlgProc, which matters
        // because the map may be deleted by then.
        SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    }
    return r;
}

INT_PTR MapDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find a null pointer below and get
    // FALSE.
    if (msg == WM_INITDIALOG) SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    auto* map = reinterpret_cast<ParamMap2*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    return map ? map->Message(hwnd, msg, wParam, lParam) : FALSE;
}

} // namespace

IParamMap2* CreateParamMap2(RolloutPanel* panel, MapID mapId, IParamBlock2* pb, HINSTANCE instance,
                            int dialogId, const MCHAR* title, ParamMap2UserDlgProc* proc) {
    if (!panel || !pb) return nullptr;
    auto* map = new ParamMap2(panel, mapId, pb, proc);
    int index =
        panel->AddRollout(instance, dialogId, MapDlgProc, title, reinterpret_cast<LPARAM>(map));
    if (index < 0) {
        // The user procedure is not told through DeleteThis here, so after a failed creation it
        // still belongs to the caller.
        delete map;
        return nullptr;
    }
    return map;
}

void DestroyParamMap2(IParamMap2* map) {
    if (!map) return;
    // Procedure, panel and window are fetched first because the procedure is still needed after
    // the map is deleted.
    ParamMap2UserDlgProc* proc = map->GetUserDlgProc();
    RolloutPanel* panel = map->GetPanel();
    HWND hwnd = map->GetHWnd();
    panel->DeleteRollout(panel->FindRollout(hwnd));
    if (IsWindow(hwnd)) DestroyWindow(hwnd); // a rollout the panel no longer listed
    delete map;
    // Comes last because the procedure still receives WM_DESTROY while the rollout is being
    // removed.
    if (proc) proc->DeleteThis();
}

IParamMap2* CreateCPParamMap2(MapID mapId, IParamBlock2* pb, IObjParam* ip, HINSTANCE instance,
                              int dialogId, const MCHAR* title, DWORD flags,
                              ParamMap2UserDlgProc* proc) {
    return CreateParamMap2(GetCommandPanel(), mapId, pb, instance, dialogId, title, proc);
}

void DestroyCPParamMap2(IParamMap2* map) {
    DestroyParamMap2(map);
}
