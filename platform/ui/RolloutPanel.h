// The host's rollout container: a panel window holding rollouts one below the
// other, each a title bar and a dialog made from a module's template.
//
// AddRollout creates the dialog (Dialog.h) as a child of the panel, with the
// dialog procedure and init parameter given, puts a title bar above it and lays
// the panel out again (rollouts stay in the order they were added; the panel
// grows to hold them). A click on a title bar closes or opens its rollout (the
// dialog is hidden, the ones below move up). DeleteRollout destroys the dialog
// (its procedure gets WM_DESTROY) and its title bar.
//
// GetCommandPanel is the host's command panel, where objects' rollouts open.
//
//   RolloutPanel* panel = GetCommandPanel();
//   int i = panel->FindRollout(u"Parameters");
//   HWND button = GetDlgItem(panel->GetRolloutWindow(i), 253);
//   SaveWindowPng(panel->GetHWnd(), "panel.png");     // Png.h
#pragma once

#include <memory>

#include "platform/base/MString.h"
#include "platform/base/Win32Types.h"

// Width of a rollout's dialog (108 dialog units) plus the panel's margins.
constexpr int kRolloutPanelWidth = 174;

class RolloutPanel {
  public:
    explicit RolloutPanel(const MCHAR* name = u"Command Panel");
    ~RolloutPanel();
    RolloutPanel(const RolloutPanel&) = delete;
    RolloutPanel& operator=(const RolloutPanel&) = delete;

    HWND GetHWnd();
    // The index of the new rollout, or -1 when its dialog could not be created.
    int AddRollout(HINSTANCE instance, int dialogId, DLGPROC proc, const MCHAR* title,
                   LPARAM param = 0);
    void DeleteRollout(int index);
    void DeleteAll();

    int NumRollouts() const;
    HWND GetRolloutWindow(int index) const; // the dialog (null for a bad index)
    MSTR GetRolloutTitle(int index) const;
    // -1 when none.
    int FindRollout(const MCHAR* title) const;
    int FindRollout(HWND dialog) const;
    void SetRolloutOpen(int index, bool open);
    bool IsRolloutOpen(int index) const;
    // The title bar's window of a rollout (clicking it closes or opens the rollout).
    HWND GetTitleWindow(int index) const;

    struct State;

  private:
    void Layout();
    std::unique_ptr<State> state_;
};

RolloutPanel* GetCommandPanel();
