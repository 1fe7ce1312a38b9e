// How the host shows its own objects: triangle objects and polygon objects as
// meshes (render items for the display driver, Mesh::render in the legacy path,
// Mesh::select for hits), spline shapes as their polylines (legacy path only).
// Installed as the scene's object display service when the library loads
// (platform/scene/ObjectDisplayService.h); other objects draw nothing through it
// and get their required-streams UpdateDisplay.
//
// Display and HitTest follow what a plug-in object does: the node's object
// transform, the line colour of the node (white when selected, its wire colour
// otherwise), the node's viewport materials; the damage rectangle when display
// flag USE_DAMAGE_RECT is set. A hit test makes the region with a tolerance of 4
// pixels, sets the pick bit for its length and restores the render limits.
#pragma once

#include "platform/scene/ObjectDisplayService.h"

class BuiltInObjectDisplay : public ObjectDisplayService {
  public:
    int Display(BaseObject* obj, TimeValue t, INode* inode, ViewExp* vpt, int flags) override;
    int HitTest(BaseObject* obj, TimeValue t, INode* inode, int type, int crossing, int flags,
                IPoint2* p, ViewExp* vpt) override;
    bool UpdateDisplay(BaseObject* obj, const Graphics::MaxContext& maxContext,
                       const Graphics::UpdateDisplayContext& displayContext) override;
};
