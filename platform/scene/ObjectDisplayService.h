// How the built-in objects (triangle, polygon and shape objects) show in the
// host's viewports. Their drawing needs the viewport layer, which installs this
// service when it loads; the scene layer's default viewport entries
// (BaseObject::Display, HitTest, UpdateDisplay) call it, so that the scene and the
// engine stay free of viewport code. Without a service the defaults draw nothing,
// hit nothing and make no render items.
#pragma once

#include "../base/MaxTypes.h"

class BaseObject;
class INode;
class IPoint2;
class ViewExp;
namespace Graphics {
class MaxContext;
class UpdateDisplayContext;
} // namespace Graphics

class ObjectDisplayService {
  public:
    virtual ~ObjectDisplayService() = default;
    virtual int Display(BaseObject* obj, TimeValue t, INode* inode, ViewExp* vpt, int flags) = 0;
    virtual int HitTest(BaseObject* obj, TimeValue t, INode* inode, int type, int crossing,
                        int flags, IPoint2* p, ViewExp* vpt) = 0;
    // The default context form of UpdateDisplay: render items of a built-in
    // object; for any other object, the object's required-streams form.
    virtual bool UpdateDisplay(BaseObject* obj, const Graphics::MaxContext& maxContext,
                               const Graphics::UpdateDisplayContext& displayContext) = 0;
};

void SetObjectDisplayService(ObjectDisplayService* service);
ObjectDisplayService* GetObjectDisplayService();
