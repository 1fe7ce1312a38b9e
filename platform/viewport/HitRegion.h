// Hit regions: the part of the screen a hit test asks about, and the tests of
// screen-space segments and triangles against it.
//
// MakeHitRegion(hr, type, crossing, epsilon, p) makes the region of a hit test:
//  - HITTYPE_POINT and HITTYPE_SOLID: a point region at p[0] with a tolerance of
//    epsilon pixels (negative counts as 0). The point is the centre of pixel p[0].
//  - HITTYPE_BOX: the rectangle of the pixels between the corners p[0] and p[1]
//    (either order, both included).
//  - HITTYPE_CIRCLE: the circle about the centre of pixel p[0] through the centre
//    of pixel p[1].
//  - crossing (rectangle and circle): TRUE hits what touches the region; FALSE
//    ("window") hits only what lies wholly inside, so a primitive reaching outside
//    spoils the hit of its whole object (the graphics window keeps that verdict
//    until its hit code is cleared).
// An unknown type or a null p makes an empty region that hits nothing.
//
// The tests take screen points (x, y in pixels, Framebuffer.h) and answer whether
// the primitive hits, with its distance in pixels from the point of a point region
// (0 inside a triangle; 0 for the other regions), and whether it reaches outside
// the region (what a window region refuses). Points that are not finite never hit.
#pragma once

#include "platform/base/MaxTypes.h"
#include "platform/base/Win32Types.h"
#include "platform/geom/IPoint2.h"
#include "platform/geom/Point3.h"

// Region types.
constexpr DWORD POINT_RGN = 0x1;
constexpr DWORD RECT_RGN = 0x2;
constexpr DWORD CIRCLE_RGN = 0x4;

// Hit types of BaseObject::HitTest.
constexpr int HITTYPE_POINT = 1;
constexpr int HITTYPE_BOX = 2;
constexpr int HITTYPE_CIRCLE = 3;
constexpr int HITTYPE_SOLID = 4;

// Hit-test flags.
constexpr int HIT_SELONLY = 0x1;
constexpr int HIT_UNSELONLY = 0x2;
constexpr int HIT_ABORTONHIT = 0x8;

class HitRegion {
  public:
    DWORD type = 0; // 0: the empty region
    int crossing = TRUE;
    int epsilon = 0;
    IPoint2 pt;     // point region
    RECT rect;      // rectangle region, pixels left..right-1, top..bottom-1
    IPoint2 centre; // circle region
    float radius = 0.0f;

    struct Result {
        bool hit = false;
        bool outside = false; // reaches outside the region
        float distance = 0.0f;
    };
    Result TestSegment(const Point3& a, const Point3& b) const;
    Result TestTriangle(const Point3& a, const Point3& b, const Point3& c) const;
    // A window region (rectangle or circle with crossing FALSE).
    bool IsWindow() const { return (type == RECT_RGN || type == CIRCLE_RGN) && !crossing; }
};

void MakeHitRegion(HitRegion& hr, int type, int crossing, int epsilon, IPoint2* p);
