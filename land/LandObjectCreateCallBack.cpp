/*
 * Turns mouse messages into the new object's position and icon size. The first point is kept in p0
 * and later messages measure from it, so point 0 has to arrive before point 1. With ob null the
 * transform is still set, but no size is written.
 */
#include "LandObjectCreateCallBack.h"

#include "LandObject.h"
#include "LandParamBlock.h"
#include "module/ModuleInitOrder.h"
#include "platform/viewport/ViewExp.h"

namespace {

LandObjectCreateCallBack
    landObjectCreateCallBack KESTRUM_MODULE_OBJECT(kInitLandObjectCreateCallBack);

// Equals the lower limit of the block's range for this parameter.
constexpr float kFirstPointSize = 0.0001f;
constexpr float kSmallestSize = 0.0001f;
constexpr float kClickClickSize = 10.0f;

} // namespace

LandObjectCreateCallBack* GetLandObjectCreateCallBack() {
    return &landObjectCreateCallBack;
}

int LandObjectCreateCallBack::proc(ViewExp* vpt, int msg, int point, int flags, IPoint2 m,
                                   Matrix3& mat) {
    IParamBlock2* pb = ob ? ob->pblock : nullptr;
    switch (msg) {
    case MOUSE_FREEMOVE:
        if (vpt) vpt->SnapPreview(m, m, nullptr, 0);
        return CREATE_CONTINUE;
    case MOUSE_POINT:
    case MOUSE_MOVE:
        if (point != 0 && point != 1) return CREATE_CONTINUE;
        // Without a viewport no point can be placed.
        if (!vpt) return CREATE_ABORT;
        if (point == 0) {
            p0 = vpt->SnapPoint(m, m, nullptr, 0);
            mat.IdentityMatrix();
            mat.SetTrans(p0);
            if (pb) pb->SetValue(kDummySize, 0, kFirstPointSize, 0);
            return CREATE_CONTINUE;
        } else {
            const Point3 p1 = vpt->SnapPoint(m, m, nullptr, 0);
            // Rebuilt from p0 and not p1, so the object stays put while its size follows the
            // cursor.
            mat.IdentityMatrix();
            mat.SetTrans(p0);
            float size = Length(p1 - p0);
            // A second point 5 units away gives 5; one on the first point gives 0, which becomes
            // 10.
            if (size < kSmallestSize) size = kClickClickSize;
            if (pb) pb->SetValue(kDummySize, 0, size, 0);
            landParamBlockDesc.InvalidateUI();
            return msg == MOUSE_POINT ? CREATE_STOP : CREATE_CONTINUE;
        }
    case MOUSE_ABORT:
        return CREATE_ABORT;
    default:
        return CREATE_CONTINUE;
    }
}
