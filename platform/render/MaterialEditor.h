// The material editor as a material's dialog sees it (IMtlParams), and the
// stand-in's material editor that offers it.
//
// MaterialEditor has a top-level window (the window handed to CreateParamDlg; it
// keeps every message it receives, so a test can read the 0x4402 requests a map's
// rollout posts to it) and a rollout panel where the dialogs' rollouts open.
// ShowMaterial opens a material: the open dialog is pointed at it when the class
// is the same (ParamDlg::SetThing), otherwise the old dialog is deleted and the
// material's CreateParamDlg makes a new one. Close deletes the dialog. MtlChanged
// is counted and recorded in the call log ("MtlChanged").
#pragma once

#include <memory>
#include <vector>

#include "platform/base/MaxTypes.h"
#include "platform/base/Win32Types.h"

class MtlBase;
class ParamDlg;
class RolloutPanel;

class IMtlParams {
  public:
    virtual ~IMtlParams() = default;
    // The material shown has changed (the editor redraws its sample).
    virtual void MtlChanged() = 0;
    virtual TimeValue GetTime() = 0;
    // Where the dialogs' rollouts go.
    virtual RolloutPanel* GetRolloutPanel() = 0;
};

struct ReceivedMessage {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

class MaterialEditor : public IMtlParams {
  public:
    MaterialEditor();
    ~MaterialEditor() override; // closes the dialog
    MaterialEditor(const MaterialEditor&) = delete;
    MaterialEditor& operator=(const MaterialEditor&) = delete;

    void MtlChanged() override {
        ++changes_;
        recordChange();
    }
    TimeValue GetTime() override { return time_; }
    RolloutPanel* GetRolloutPanel() override { return panel_.get(); }

    void SetTime(TimeValue t);
    HWND GetHWnd() const { return hwnd_; }
    void ShowMaterial(MtlBase* m);
    void Close();
    ParamDlg* Dialog() const { return dlg_; }
    MtlBase* Material() const { return mtl_; }
    int ChangeCount() const { return changes_; }
    // Messages the editor's window received (posted ones once pumped), in order.
    const std::vector<ReceivedMessage>& Received() const { return received_; }
    void ClearReceived() { received_.clear(); }

  private:
    static LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void recordChange();
    std::unique_ptr<RolloutPanel> panel_;
    HWND hwnd_ = nullptr;
    ParamDlg* dlg_ = nullptr;
    MtlBase* mtl_ = nullptr;
    TimeValue time_ = 0;
    int changes_ = 0;
    std::vector<ReceivedMessage> received_;
};
