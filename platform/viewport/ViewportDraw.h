// The host's viewport work over a scene: redrawing a viewport through the objects'
// own display calls, hit testing the scene at a screen point, and the scene's
// bounding box.
//
// RedrawViewport clears the graphics window (when asked) and visits the nodes
// below the root depth first, skipping hidden nodes and nodes without an object.
// Per node it sets the node's render limits (options.limitsFor, the viewport's
// limits when unset) and then, as a host with a display driver does:
//  - in retained mode (DisplayManager.h), asks the evaluated object for render
//    items (UpdateDisplay with the time and default streams); when it answers
//    true, draws its items with the node's object transform, the node's line
//    colour (NodeLineColor) and the node's viewport materials; the object is drawn
//    through Display as well when it requires the legacy display mode;
//  - otherwise, or when the object made no items, calls Display with
//    options.displayFlags.
//
// HitTestViewport asks every such node's object (HitTest) in the same order and
// answers the node with the least distance (the one it logged, else 0), the first
// on ties; null when nothing answers a hit. The viewport's hit log then holds that
// node as the closest hit.
//
//   RedrawViewport(&vpt, scene.GetRootNode());
//   IPoint2 at(120, 80);
//   INode* picked = HitTestViewport(&vpt, scene.GetRootNode(), &at);
#pragma once

#include <functional>

#include "ViewExp.h"
#include "platform/base/MaxTypes.h"
#include "platform/geom/Box3.h"
#include "platform/geom/IPoint2.h"

class INode;

struct ViewportDrawOptions {
    TimeValue time = 0;
    bool clear = true;
    int displayFlags = 0;
    std::function<DWORD(INode*)> limitsFor;
};

void RedrawViewport(ViewExp* vpt, INode* root,
                    const ViewportDrawOptions& options = ViewportDrawOptions());
// p: the region's points as HitTest takes them (one for a point region, two for a
// box or circle).
INode* HitTestViewport(ViewExp* vpt, INode* root, IPoint2* p, TimeValue t = 0,
                       int type = HITTYPE_POINT, int crossing = TRUE, int flags = 0);
// The union of the world bounding boxes of the nodes a redraw visits.
Box3 SceneWorldBox(ViewExp* vpt, INode* root, TimeValue t = 0);

// A node's line colour: the selection colour when selected, else its wire colour
// (each channel of the COLORREF divided by 255); white for no node.
Point3 NodeLineColor(INode* node);
