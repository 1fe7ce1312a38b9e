// The host's viewport for picking: a window, its ViewExp, and where scene nodes
// show on it; and the user acting in it.
//
// Nodes are placed on the viewport by rectangle (client coordinates). A node that
// was never placed gets a 40 by 40 cell of its own the first time it is named
// (cells run in rows of eight, 60 pixels apart). Placements are kept by node
// handle, so a node deleted from the scene is under no point. The top-most (last
// placed) node under a point that the filter accepts is the one picked.
//
// The viewport window runs the active pick mode (Interface::SetPickMode) as the
// host does: a mouse move calls HitTest (the hit log cleared first); a left click
// calls HitTest and, when it answered TRUE, Pick, and ends the mode when Pick
// answers TRUE; a right click calls RightClick and ends the mode when it answers
// TRUE. Without an active mode the viewport does nothing.
//
//   ip->SetPickMode(&mode);
//   UserClickNode(shape);            // HitTest, then Pick with shape as closest hit
//   UserRightClickViewport();        // RightClick: TRUE ends the mode
#pragma once

#include "ViewExp.h"
#include "platform/base/Win32Types.h"

class INode;
class PickNodeCallback;

class Viewport {
  public:
    // The host's one viewport (its window is made on first use).
    static Viewport& Active();

    HWND GetHWnd();
    ViewExp* GetViewExp();

    void PlaceNode(INode* node, const RECT& rect);
    // The centre of the node's place (placing it when needed).
    IPoint2 PointOf(INode* node);
    // Null when no node the filter accepts (any node for a null filter) is there.
    INode* NodeAt(IPoint2 m, PickNodeCallback* filter);
    // Forgets every placement.
    void ClearPlaces();

    struct State;

  private:
    Viewport();
    State* state_;
};

// The user in the viewport; each action pumps afterwards (Input.h).
void UserMoveOverNode(INode* node);
void UserClickNode(INode* node);
// A point where no node lies.
void UserMoveOverEmpty();
void UserClickEmpty();
void UserRightClickViewport();
// The host's pick-by-name list: when the active mode's filter accepts the node,
// it is logged as the closest hit and Pick runs (TRUE ends the mode). Answers
// whether Pick ran.
BOOL UserPickByName(INode* node);
