// A viewport as the module's callbacks see it (pick modes, creation callbacks):
// its window, the hit log of the current hit test, and snapping.
//
// LogHit records a hit; GetClosestHit answers the node of the hit with the
// smallest distance (the earliest on ties), null when none was logged since
// ClearHitList. The host clears the log before each hit test.
//
// SnapPoint maps a mouse point to a point of the construction plane: by default
// the point itself is the snapped point and the plane point is (x, -y, 0), one
// world unit per pixel with y up; SetSnapFunction replaces the mapping (the
// command-line host's camera). SnapPreview is recorded in the call log as
// "SnapPreview" with "x,y".
//
//   vpt->ClearHitList();  vpt->LogHit(node, nullptr, 0, 0);
//   INode* picked = vpt->GetClosestHit();
#pragma once

#include <functional>
#include <vector>

#include "platform/base/MaxTypes.h"
#include "platform/base/Win32Types.h"
#include "platform/geom/IPoint2.h"
#include "platform/geom/Matrix3.h"
#include "platform/geom/Point3.h"

class INode;
class ModContext;
class HitData;

class ViewExp {
  public:
    explicit ViewExp(HWND hwnd = nullptr) : hwnd_(hwnd) {}
    virtual ~ViewExp() = default;

    HWND GetHWnd() const { return hwnd_; }

    void ClearHitList() { hits_.clear(); }
    void LogHit(INode* node, ModContext* mc, DWORD dist, ULONG info, HitData* hitdata = nullptr);
    INode* GetClosestHit() const;
    int HitCount() const { return static_cast<int>(hits_.size()); }

    Point3 SnapPoint(const IPoint2& in, IPoint2& out, Matrix3* plane2d = nullptr, DWORD flags = 0);
    void SnapPreview(const IPoint2& in, IPoint2& out, Matrix3* plane2d = nullptr, DWORD flags = 0);
    using SnapFunction = std::function<Point3(const IPoint2& in, IPoint2& out)>;
    void SetSnapFunction(SnapFunction f) { snap_ = std::move(f); }

  private:
    struct Hit {
        INode* node;
        DWORD dist;
    };
    HWND hwnd_;
    std::vector<Hit> hits_;
    SnapFunction snap_;
};
