// A viewport as objects and the module's callbacks see it: its window, its
// graphics window (GraphicsWindow.h, of the viewport's size, with the viewport's
// camera), the damage rectangle of the redraw under way, the hit log of the
// current hit test, and snapping.
//
// LogHit records a hit; GetClosestHit answers the node of the hit with the
// smallest distance (the earliest on ties), null when none was logged since
// ClearHitList. The host clears the log before each hit test.
//
// SnapPoint maps a mouse point to the construction plane (the world's z = 0, or
// the plane z = 0 of plane2d's space, answered in that space): the point where the
// camera's ray through the mouse point meets the plane; where the ray runs
// parallel to it or away from it, the point of the plane under the ray's origin.
// The snapped screen point is the mouse point itself. With the graphics window's
// default camera that is (x, -y, 0), one world unit per pixel with y up.
// SetSnapFunction replaces the mapping. SnapPreview is recorded in the call log as
// "SnapPreview" with "x,y".
//
//   vpt->ClearHitList();  vpt->LogHit(node, nullptr, 0, 0);
//   INode* picked = vpt->GetClosestHit();
#pragma once

#include <functional>
#include <vector>

#include "GraphicsWindow.h"
#include "platform/base/MaxTypes.h"
#include "platform/base/Win32Types.h"
#include "platform/geom/IPoint2.h"
#include "platform/geom/Matrix3.h"
#include "platform/geom/Point3.h"

class INode;
class ModContext;
class HitData;

// Display flag: draw within the viewport's damage rectangle.
constexpr int USE_DAMAGE_RECT = 0x1;

class ViewExp {
  public:
    explicit ViewExp(HWND hwnd = nullptr, int width = 640, int height = 480);
    virtual ~ViewExp() = default;

    HWND GetHWnd() const { return hwnd_; }
    GraphicsWindow* getGW() { return &gw_; }
    // Sizes the graphics window and resets the damage rectangle to all of it.
    void SetSize(int width, int height);

    // The part of the viewport being redrawn (all of it unless set).
    RECT* GetDamageRect() { return &damage_; }
    void SetDamageRect(const RECT& r) { damage_ = r; }

    void ClearHitList() { hits_.clear(); }
    void LogHit(INode* node, ModContext* mc, DWORD dist, ULONG info, HitData* hitdata = nullptr);
    INode* GetClosestHit() const;
    // The distance logged with the closest hit (0xFFFFFFFF when none).
    DWORD GetClosestHitDistance() const;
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
    const Hit* closest() const;
    HWND hwnd_;
    GraphicsWindow gw_;
    RECT damage_;
    std::vector<Hit> hits_;
    SnapFunction snap_;
};
