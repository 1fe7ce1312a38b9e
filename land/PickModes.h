// The pick modes through which the user adds scene nodes to the four lists: the
// "Add" button of a list rollout stores its list and itself in the list's mode
// and asks the core interface to set the mode.
//
//   EnterMode   repaints the list, shows "Add" pressed in, disables the list
//   HitTest     true over a node that passes the mode's filter
//   Pick        AddNode of the viewport's closest hit on the list; answers false,
//               so the mode stays for further picks
//   RightClick  true: a right click ends the mode
//   ExitMode    shows "Add" released, enables the list
//
// The host ends the mode when "Add" is pressed again, when another mode is set,
// on a right click and when the land object's rollouts close, so every EnterMode
// is followed by exactly one ExitMode.
//
//   mode                    list        filter
//   PickSplineObjectNode    Splines     ShapeTest
//   PickPlatformObjectNode  Platforms   TriangleTest
//   PickInsertObjectNode    Insert      ShapeTest (AddNode also wants the shape class)
//   PickUVWMapObjectNode    UVWMap      ShapeTest
//
// One module-level object of each class; all run on the user-interface thread.
#pragma once

#include "platform/core/PickMode.h"

class NodeListBoxView;
class ICustButton;

// Whether the node's object evaluated at time 0 (hidden nodes too) converts to a
// spline shape; false for a null node and a node without an object.
bool ShapeTest(INode* node);
// The same for a triangle object.
bool TriangleTest(INode* node);

class NodeListPickMode : public PickModeCallback, public PickNodeCallback {
  public:
    BOOL HitTest(IObjParam* ip, HWND hWnd, ViewExp* vpt, IPoint2 m, int flags) override;
    BOOL Pick(IObjParam* ip, ViewExp* vpt) override;
    BOOL RightClick(IObjParam* ip, ViewExp* vpt) override { return TRUE; }
    void EnterMode(IObjParam* ip) override;
    void ExitMode(IObjParam* ip) override;
    PickNodeCallback* GetFilter() override { return this; }

    // The list that receives picked nodes and the "Add" button; not owned.
    NodeListBoxView* list = nullptr;
    ICustButton* button = nullptr;
};

class PickSplineObjectNode : public NodeListPickMode {
  public:
    BOOL Filter(INode* node) override { return ShapeTest(node); }
};

class PickPlatformObjectNode : public NodeListPickMode {
  public:
    BOOL Filter(INode* node) override { return TriangleTest(node); }
};

class PickInsertObjectNode : public NodeListPickMode {
  public:
    BOOL Filter(INode* node) override { return ShapeTest(node); }
};

class PickUVWMapObjectNode : public NodeListPickMode {
  public:
    BOOL Filter(INode* node) override { return ShapeTest(node); }
};

// The module's four pick modes.
PickSplineObjectNode* GetPickSplineObjectNode();
PickPlatformObjectNode* GetPickPlatformObjectNode();
PickInsertObjectNode* GetPickInsertObjectNode();
PickUVWMapObjectNode* GetPickUVWMapObjectNode();
