// The viewport's hit log and snapping.
#include "ViewExp.h"

#include <cstdio>

#include "platform/base/CallLog.h"

void ViewExp::LogHit(INode* node, ModContext* mc, DWORD dist, ULONG info, HitData* hitdata) {
    if (node) hits_.push_back(Hit{node, dist});
}

INode* ViewExp::GetClosestHit() const {
    const Hit* best = nullptr;
    for (const Hit& h : hits_)
        if (!best || h.dist < best->dist) best = &h;
    return best ? best->node : nullptr;
}

Point3 ViewExp::SnapPoint(const IPoint2& in, IPoint2& out, Matrix3* plane2d, DWORD flags) {
    if (snap_) return snap_(in, out);
    out = in;
    return Point3(static_cast<float>(in.x), static_cast<float>(-in.y), 0.0f);
}

void ViewExp::SnapPreview(const IPoint2& in, IPoint2& out, Matrix3* plane2d, DWORD flags) {
    SnapPoint(in, out, plane2d, flags);
    char text[32];
    std::snprintf(text, sizeof text, "%d,%d", in.x, in.y);
    CallLog::Record("SnapPreview", text);
}
