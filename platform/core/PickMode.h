// Pick modes: the host's command mode in which the user picks scene nodes in a
// viewport for a rollout ("Add", a pick-node button).
//
// Interface::SetPickMode(mode) ends the active mode first (its ExitMode), then
// calls the new mode's EnterMode; setting the mode that is already active ends it
// and starts nothing, so every EnterMode gets exactly one ExitMode. ClearPickMode
// ends the active mode. While a mode is active the host (platform/viewport,
// Viewport.h) calls HitTest as the mouse moves over a viewport and, on a click
// where HitTest answered TRUE, Pick; Pick answering TRUE ends the mode. A right
// click calls RightClick; TRUE ends the mode. The host's pick-by-name list offers
// the nodes that GetFilter's Filter accepts.
//
// Interface::PickNode(viewport window, point, filter) answers the node under the
// point that the filter accepts (null when none) and logs it as the viewport's
// closest hit; the viewport layer installs the NodePicker that decides what lies
// under a point (none installed: null).
#pragma once

#include "../base/MaxTypes.h"
#include "../base/Win32Types.h"
#include "../geom/IPoint2.h"

class INode;
class IObjParam;
class ViewExp;
class Animatable;

class PickNodeCallback {
  public:
    virtual ~PickNodeCallback() = default;
    virtual BOOL Filter(INode* node) = 0;
};

// A pick mode's construction and destruction are recorded in the call log as a
// "Lifetime" (base "PickModeCallback"), so that tests see the order in which a
// module builds its module-level modes.
class PickModeCallback {
  public:
    PickModeCallback();
    PickModeCallback(const PickModeCallback&) = delete;
    PickModeCallback& operator=(const PickModeCallback&) = delete;
    virtual ~PickModeCallback();
    virtual BOOL HitTest(IObjParam* ip, HWND hWnd, ViewExp* vpt, IPoint2 m, int flags) = 0;
    virtual BOOL Pick(IObjParam* ip, ViewExp* vpt) = 0;
    virtual BOOL PickAnimatable(Animatable* anim) { return TRUE; }
    virtual BOOL RightClick(IObjParam* ip, ViewExp* vpt) { return FALSE; }
    virtual void EnterMode(IObjParam* ip) {}
    virtual void ExitMode(IObjParam* ip) {}
    virtual HCURSOR GetDefCursor(IObjParam* ip) { return nullptr; }
    virtual HCURSOR GetHitCursor(IObjParam* ip) { return nullptr; }
    virtual PickNodeCallback* GetFilter() { return nullptr; }
    virtual BOOL AllowMultiSelect() { return FALSE; }
};

// What lies under a point of a viewport (installed by the viewport layer).
class NodePicker {
  public:
    virtual ~NodePicker() = default;
    virtual INode* PickNode(HWND viewport, IPoint2 m, PickNodeCallback* filter) = 0;
};
void SetNodePicker(NodePicker* picker);
NodePicker* GetNodePicker();
