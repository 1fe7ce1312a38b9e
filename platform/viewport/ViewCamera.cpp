// Camera framing: top views and the perspective view from above.
#include "ViewCamera.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;
// The extent a flat axis is given, relative to the box's largest extent.
constexpr float kFlatFraction = 1e-3f;

bool usable(const Box3& b) {
    return !b.IsEmpty() && std::isfinite(b.pmin.x) && std::isfinite(b.pmin.y) &&
           std::isfinite(b.pmin.z) && std::isfinite(b.pmax.x) && std::isfinite(b.pmax.y) &&
           std::isfinite(b.pmax.z);
}

// The box to frame: the given one, or -1..1; every extent at least a small
// fraction of the largest (and of 1 when all are zero).
Box3 framed(const Box3& box) {
    Box3 b = usable(box) ? box : Box3(Point3(-1.0f, -1.0f, -1.0f), Point3(1.0f, 1.0f, 1.0f));
    Point3 w = b.Width();
    float largest = std::max({w.x, w.y, w.z});
    float least = largest > 0.0f ? largest * kFlatFraction : 1.0f;
    for (int k = 0; k < 3; ++k)
        if (w[k] < least) {
            float c = (b.pmin[k] + b.pmax[k]) * 0.5f;
            b.pmin[k] = c - least * 0.5f;
            b.pmax[k] = c + least * 0.5f;
        }
    return b;
}

int atLeastOne(int v) {
    return v < 1 ? 1 : v;
}

} // namespace

void ViewCamera::setView(const Matrix3& worldToView) {
    worldToView_ = worldToView;
    viewToWorld_ = Inverse(worldToView);
}

void ViewCamera::setPixelTop(int width, int height) {
    kind_ = Orthographic;
    width_ = atLeastOne(width);
    height_ = atLeastOne(height);
    scale_ = 1.0f;
    cx_ = cy_ = 0.0f;
    near_ = 0.0f;
    // The view plane 1000 units above z = 0, so that the ground has positive depth.
    setView(TransMatrix(Point3(0.0f, 0.0f, -1000.0f)));
}

ViewCamera ViewCamera::PixelTop(int width, int height) {
    ViewCamera c;
    c.setPixelTop(width, height);
    return c;
}

ViewCamera ViewCamera::framing(Kind kind, int width, int height, float& margin) {
    ViewCamera c;
    c.kind_ = kind;
    c.width_ = atLeastOne(width);
    c.height_ = atLeastOne(height);
    if (!(margin >= 0.0f && margin < 0.45f)) margin = 0.05f;
    return c;
}

ViewCamera ViewCamera::TopOrtho(const Box3& box, int width, int height, float margin) {
    ViewCamera c = framing(Orthographic, width, height, margin);
    Box3 b = framed(box);
    Point3 w = b.Width();
    float usableW = c.width_ * (1.0f - 2.0f * margin), usableH = c.height_ * (1.0f - 2.0f * margin);
    c.scale_ = std::min(usableW / w.x, usableH / w.y);
    c.cx_ = c.width_ * 0.5f;
    c.cy_ = c.height_ * 0.5f;
    Point3 centre = b.Center();
    float lift = std::max({w.x, w.y, w.z});
    c.setView(TransMatrix(Point3(-centre.x, -centre.y, -(b.pmax.z + lift))));
    return c;
}

ViewCamera ViewCamera::PerspectiveFromAbove(const Box3& box, int width, int height,
                                            float elevationDeg, float azimuthDeg, float fovDeg,
                                            float margin) {
    ViewCamera c = framing(Perspective, width, height, margin);
    Box3 b = framed(box);
    if (!(elevationDeg > 1.0f && elevationDeg < 89.0f)) elevationDeg = 50.0f;
    if (!(fovDeg > 1.0f && fovDeg < 170.0f)) fovDeg = 45.0f;
    if (!std::isfinite(azimuthDeg)) azimuthDeg = 235.0f;
    float el = elevationDeg * kPi / 180.0f, az = azimuthDeg * kPi / 180.0f;
    Point3 toEye(std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el));
    Point3 forward = -toEye;
    Point3 right = Normalize(forward ^ Point3(0.0f, 0.0f, 1.0f));
    Point3 up = right ^ forward;
    c.scale_ = (c.height_ * 0.5f) / std::tan(fovDeg * kPi / 360.0f);
    // The corners relative to the centre in the camera's axes: (right, up, along the
    // view). At distance dist a corner lands f * (x, y) / (dist + along) from the
    // principal point.
    Point3 centre = b.Center();
    Point3 corner[8];
    float reach = 0.0f, nearest = 0.0f;
    for (int i = 0; i < 8; ++i) {
        Point3 d = b[i] - centre;
        corner[i] = Point3(d % right, d % up, d % forward);
        reach = std::max(reach, d.Length());
        nearest = std::min(nearest, corner[i].z);
    }
    struct Extent {
        float x0, x1, y0, y1;
    };
    auto extent = [&](float dist) {
        Extent e{1e30f, -1e30f, 1e30f, -1e30f};
        for (const Point3& k : corner) {
            float px = c.scale_ * k.x / (dist + k.z), py = c.scale_ * k.y / (dist + k.z);
            e.x0 = std::min(e.x0, px), e.x1 = std::max(e.x1, px);
            e.y0 = std::min(e.y0, py), e.y1 = std::max(e.y1, py);
        }
        return e;
    };
    const float usableW = c.width_ * (1.0f - 2.0f * margin),
                usableH = c.height_ * (1.0f - 2.0f * margin);
    auto fits = [&](float dist) {
        Extent e = extent(dist);
        return e.x1 - e.x0 <= usableW && e.y1 - e.y0 <= usableH;
    };
    // The least distance at which the projected corners fit, every corner at least a
    // tenth of the box's reach in front of the eye (the extent shrinks as the eye
    // backs away).
    float lo = 0.1f * reach - nearest, hi = lo;
    while (!fits(hi))
        hi *= 2.0f;
    if (fits(lo)) hi = lo;
    for (int k = 0; k < 60 && hi - lo > 1e-5f * hi; ++k) {
        float mid = 0.5f * (lo + hi);
        (fits(mid) ? hi : lo) = mid;
    }
    const float dist = hi;
    // The principal point shifted so that the corners' extent is centred.
    Extent e = extent(dist);
    c.cx_ = c.width_ * 0.5f - 0.5f * (e.x0 + e.x1);
    c.cy_ = c.height_ * 0.5f + 0.5f * (e.y0 + e.y1);
    Point3 eye = centre + toEye * dist;
    Matrix3 m(Point3(right.x, up.x, -forward.x), Point3(right.y, up.y, -forward.y),
              Point3(right.z, up.z, -forward.z),
              Point3(-(eye % right), -(eye % up), eye % forward));
    c.setView(m);
    c.near_ = (dist + nearest) * 0.5f;
    return c;
}

void ViewCamera::ScreenRay(float sx, float sy, Point3& origin, Point3& dir) const {
    if (kind_ == Orthographic) {
        origin = Point3((sx - cx_) / scale_, (cy_ - sy) / scale_, 0.0f) * viewToWorld_;
        dir = Normalize(VectorTransform(viewToWorld_, Point3(0.0f, 0.0f, -1.0f)));
        return;
    }
    origin = viewToWorld_.GetTrans();
    dir = Normalize(
        VectorTransform(viewToWorld_, Point3((sx - cx_) / scale_, (cy_ - sy) / scale_, -1.0f)));
}
