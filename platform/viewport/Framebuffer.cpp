// Lines and triangles into the image and depth buffer.
//
// Triangles are scanned over their bounding box with edge functions evaluated in
// double (stepped by their constant x increment along a row), the covering rule
// being the usual top-left rule. Triangles reaching far outside the image are
// first clipped against a band around the clip rectangle (Sutherland-Hodgman), so
// the scan never meets huge coordinates. Lines are clipped to the clip rectangle
// (SegmentClip.h) and stepped one pixel at a time along their longer axis.
#include "Framebuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "SegmentClip.h"

namespace {

constexpr float kFar = std::numeric_limits<float>::infinity();
// Lines pass the depth test up to this fraction of the buffer's depth behind it.
constexpr float kLineDepthMargin = 2e-3f;
// Triangles whose corners stay within this many pixels of the clip rectangle are
// scanned directly.
constexpr float kGuardBand = 4096.0f;

bool finite3(const Point3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

RECT intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return r;
}

bool emptyRect(const RECT& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

int clampInt(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// A corner of a polygon being clipped, in double: far corners keep their
// precision while cut.
struct D3 {
    double x, y, z;
};

// One side of the clipping band: keep points with sign * (coord - limit) <= 0.
struct ClipSide {
    int axis; // 0 x, 1 y
    double limit;
    double sign; // +1 keeps coord <= limit, -1 keeps coord >= limit
    bool inside(const D3& p) const { return sign * ((axis ? p.y : p.x) - limit) <= 0.0; }
    D3 cut(const D3& p, const D3& q) const {
        double pc = axis ? p.y : p.x, qc = axis ? q.y : q.x;
        double t = (limit - pc) / (qc - pc);
        D3 r{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t};
        (axis ? r.y : r.x) = limit;
        return r;
    }
};

} // namespace

std::uint32_t PackColor(const Point3& rgb) {
    auto channel = [](float c) {
        if (!(c > 0.0f)) return 0; // also NaN
        if (c >= 1.0f) return 255;
        return static_cast<int>(c * 255.0f + 0.5f);
    };
    return PackRgba(channel(rgb.x), channel(rgb.y), channel(rgb.z));
}

void Framebuffer::Resize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    const size_t n = static_cast<size_t>(width_) * height_;
    faceColor_.assign(n, PackRgba(0, 0, 0));
    faceDepth_.assign(n, kFar);
    faceSeeThrough_.assign(n, 0);
    lineColor_.assign(n, 0);
    lineDepth_.assign(n, kFar);
}

void Framebuffer::Clear(std::uint32_t rgba, const RECT* rect) {
    RECT r = rect ? intersect(*rect, Bounds()) : Bounds();
    if (emptyRect(r)) return;
    for (int y = r.top; y < r.bottom; ++y) {
        size_t row = static_cast<size_t>(y) * width_;
        std::fill(faceColor_.begin() + row + r.left, faceColor_.begin() + row + r.right, rgba);
        std::fill(faceDepth_.begin() + row + r.left, faceDepth_.begin() + row + r.right, kFar);
        std::fill(faceSeeThrough_.begin() + row + r.left, faceSeeThrough_.begin() + row + r.right,
                  0);
        std::fill(lineDepth_.begin() + row + r.left, lineDepth_.begin() + row + r.right, kFar);
    }
}

void Framebuffer::plot(int x, int y, float z, std::uint32_t rgba, bool depthTest) {
    size_t i = static_cast<size_t>(y) * width_ + x;
    if (depthTest && !(z <= lineDepth_[i])) return;
    lineDepth_[i] = depthTest ? z : -kFar;
    lineColor_[i] = rgba;
}

std::uint32_t Framebuffer::composed(size_t i) const {
    const float zl = lineDepth_[i];
    if (zl == kFar) return faceColor_[i];
    const float zf = faceDepth_[i];
    if (zl <= zf + std::fabs(zf) * kLineDepthMargin) return lineColor_[i];
    if (!faceSeeThrough_[i]) return faceColor_[i];
    // Half of the line over the face, channel by channel.
    const std::uint32_t a = lineColor_[i], b = faceColor_[i];
    std::uint32_t out = 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8)
        out |= ((((a >> sh) & 0xFF) + ((b >> sh) & 0xFF) + 1) / 2) << sh;
    return out;
}

void Framebuffer::DrawLine(const Point3& a, const Point3& b, std::uint32_t rgba, bool depthTest,
                           const RECT& clip) {
    if (!finite3(a) || !finite3(b)) return;
    RECT r = intersect(clip, Bounds());
    if (emptyRect(r)) return;
    double x0 = a.x, y0 = a.y, dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    double t0 = 0.0, t1 = 1.0;
    if (!ClipSegmentToBox(a.x, a.y, b.x, b.y, r.left, r.top, r.right, r.bottom, t0, t1)) return;
    double sx = x0 + dx * t0, sy = y0 + dy * t0, ex = x0 + dx * t1, ey = y0 + dy * t1;
    double dz = double(b.z) - a.z;
    double sz = a.z + dz * t0, ez = a.z + dz * t1;
    int n = static_cast<int>(std::ceil(std::max(std::fabs(ex - sx), std::fabs(ey - sy))));
    for (int i = 0; i <= n; ++i) {
        double t = n ? double(i) / n : 0.0;
        int px = clampInt(static_cast<int>(std::floor(sx + (ex - sx) * t)), r.left, r.right - 1);
        int py = clampInt(static_cast<int>(std::floor(sy + (ey - sy) * t)), r.top, r.bottom - 1);
        plot(px, py, static_cast<float>(sz + (ez - sz) * t), rgba, depthTest);
    }
}

void Framebuffer::FillTriangle(const Point3& a, const Point3& b, const Point3& c,
                               std::uint32_t rgba, bool depthTest, const RECT& clip,
                               bool seeThrough) {
    if (!finite3(a) || !finite3(b) || !finite3(c)) return;
    RECT r = intersect(clip, Bounds());
    if (emptyRect(r)) return;
    const float lo[2] = {r.left - kGuardBand, r.top - kGuardBand};
    const float hi[2] = {r.right + kGuardBand, r.bottom + kGuardBand};
    auto inBand = [&](const Point3& p) {
        return p.x >= lo[0] && p.x <= hi[0] && p.y >= lo[1] && p.y <= hi[1];
    };
    if (inBand(a) && inBand(b) && inBand(c)) {
        fillClipped(a, b, c, rgba, depthTest, r, seeThrough);
        return;
    }
    // Clip against a band one pixel around the rectangle, then fan the polygon.
    const ClipSide sides[4] = {{0, r.left - 1.0, -1.0},
                               {0, r.right + 1.0, 1.0},
                               {1, r.top - 1.0, -1.0},
                               {1, r.bottom + 1.0, 1.0}};
    std::vector<D3> poly{D3{a.x, a.y, a.z}, D3{b.x, b.y, b.z}, D3{c.x, c.y, c.z}}, next;
    for (const ClipSide& s : sides) {
        next.clear();
        for (size_t i = 0; i < poly.size(); ++i) {
            const D3& p = poly[i];
            const D3& q = poly[(i + 1) % poly.size()];
            bool pin = s.inside(p), qin = s.inside(q);
            if (pin) next.push_back(p);
            if (pin != qin) next.push_back(s.cut(p, q));
        }
        poly.swap(next);
        if (poly.size() < 3) return;
    }
    auto f3 = [](const D3& p) { return Point3(p.x, p.y, p.z); };
    for (size_t i = 1; i + 1 < poly.size(); ++i)
        fillClipped(f3(poly[0]), f3(poly[i]), f3(poly[i + 1]), rgba, depthTest, r, seeThrough);
}

void Framebuffer::fillClipped(const Point3& a, const Point3& b0, const Point3& c0,
                              std::uint32_t rgba, bool depthTest, const RECT& r, bool seeThrough) {
    Point3 b = b0, c = c0;
    // Edge function of p against the directed edge p0 -> p1.
    auto edge = [](double x0, double y0, double x1, double y1, double px, double py) {
        return (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0);
    };
    double area = edge(a.x, a.y, b.x, b.y, c.x, c.y);
    if (!(area != 0.0)) return;
    if (area < 0.0) {
        std::swap(b, c);
        area = -area;
    }
    int x0 = std::max<int>(r.left, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    int x1 = std::min<int>(r.right - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    int y0 = std::max<int>(r.top, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    int y1 = std::min<int>(r.bottom - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    if (x0 > x1 || y0 > y1) return;
    // With positive area (y down) the interior is where all three edge functions
    // are positive; a pixel centre exactly on an edge is covered only by a top edge
    // (horizontal, running right) or a left edge (running up).
    struct Edge {
        double x0, y0, x1, y1;
        bool topLeft;
    };
    auto makeEdge = [](const Point3& p, const Point3& q) {
        double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
        return Edge{p.x, p.y, q.x, q.y, dy < 0.0 || (dy == 0.0 && dx > 0.0)};
    };
    const Edge e[3] = {makeEdge(b, c), makeEdge(c, a), makeEdge(a, b)}; // weights of a, b, c
    const double za = a.z, zb = b.z, zc = c.z;
    for (int y = y0; y <= y1; ++y) {
        double py = y + 0.5, px = x0 + 0.5;
        double w[3], step[3];
        for (int k = 0; k < 3; ++k) {
            w[k] = edge(e[k].x0, e[k].y0, e[k].x1, e[k].y1, px, py);
            step[k] = -(e[k].y1 - e[k].y0);
        }
        size_t row = static_cast<size_t>(y) * width_;
        for (int x = x0; x <= x1; ++x) {
            bool in = true;
            for (int k = 0; k < 3; ++k)
                if (!(w[k] > 0.0 || (w[k] == 0.0 && e[k].topLeft))) in = false;
            if (in) {
                float z = static_cast<float>((w[0] * za + w[1] * zb + w[2] * zc) / area);
                size_t i = row + x;
                if (!depthTest) {
                    faceColor_[i] = rgba;
                    faceSeeThrough_[i] = seeThrough;
                    lineDepth_[i] = kFar; // painted over
                } else if (z < faceDepth_[i]) {
                    faceDepth_[i] = z;
                    faceColor_[i] = rgba;
                    faceSeeThrough_[i] = seeThrough;
                }
            }
            for (int k = 0; k < 3; ++k)
                w[k] += step[k];
        }
    }
}

std::uint32_t Framebuffer::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return composed(static_cast<size_t>(y) * width_ + x);
}

COLORREF Framebuffer::PixelColorRef(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
    std::uint32_t c = Pixel(x, y);
    return RGB(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

float Framebuffer::Depth(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return kFar;
    return faceDepth_[static_cast<size_t>(y) * width_ + x];
}

RgbaImage Framebuffer::ToImage() const {
    RgbaImage img;
    img.width = width_;
    img.height = height_;
    img.rgba.resize(faceColor_.size() * 4);
    for (size_t i = 0; i < faceColor_.size(); ++i) {
        std::uint32_t c = composed(i);
        img.rgba[i * 4 + 0] = static_cast<std::uint8_t>(c);
        img.rgba[i * 4 + 1] = static_cast<std::uint8_t>(c >> 8);
        img.rgba[i * 4 + 2] = static_cast<std::uint8_t>(c >> 16);
        img.rgba[i * 4 + 3] = static_cast<std::uint8_t>(c >> 24);
    }
    return img;
}
