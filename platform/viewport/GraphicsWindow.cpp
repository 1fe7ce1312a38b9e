// The graphics window: state, segments and polylines, hit codes, the record, and
// the drawing kit's near-plane clipping and shading.
#include "GraphicsWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/base/CallLog.h"

namespace {

// The fixed light: from above, tilted towards +x and +y, so slopes facing away
// from it show darker.
const Point3 kLightWorld = Normalize(Point3(0.35f, 0.55f, 1.0f));
// The two weights add up to 1, so a lit face keeps between 0.3 and 1.0 of its colour: edge-on to
// the light it gets 0.3, at a cosine of 0.5 it gets 0.3 + 0.7 * 0.5 = 0.65.
constexpr float kAmbient = 0.3f, kDiffuse = 0.7f;

const char* kindName(GWCall::Kind k) {
    switch (k) {
    case GWCall::SetTransform:
        return "setTransform";
    case GWCall::SetColor:
        return "setColor";
    case GWCall::SetRndLimits:
        return "setRndLimits";
    case GWCall::SetHitRegion:
        return "setHitRegion";
    case GWCall::ClearHitCode:
        return "clearHitCode";
    case GWCall::ClearScreen:
        return "clearScreen";
    case GWCall::StartSegments:
        return "startSegments";
    case GWCall::Segment:
        return "segment";
    case GWCall::EndSegments:
        return "endSegments";
    case GWCall::Polyline:
        return "polyline";
    case GWCall::MeshRender:
        return "Mesh::render";
    case GWCall::MeshSelect:
        return "Mesh::select";
    case GWCall::ShapeRender:
        return "PolyShape::Render";
    }
    return "?";
}

// The points are appended one by one through the same small buffer, so a polyline of any length
// fits in the text.
std::string describe(const GWCall& c) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s%s value=%d count=%d color=%g,%g,%g", kindName(c.kind),
                  c.picking ? " (pick)" : "", c.value, c.count, c.color.x, c.color.y, c.color.z);
    std::string s = buf;
    for (const Point3& p : c.points) {
        std::snprintf(buf, sizeof buf, " %g,%g,%g", p.x, p.y, p.z);
        s += buf;
    }
    return s;
}

// Where the segment p -> q meets the plane of view depth d = near (z = -near).
GraphicsWindow::ViewVertex cutAtNear(const GraphicsWindow::ViewVertex& p,
                                     const GraphicsWindow::ViewVertex& q, const ViewCamera& cam) {
    // The callers pass one end in front of the plane and one behind it, so the two depths differ
    // and the division holds. With near = 1, p at z = 1 and q at z = -3: t = (-1 - 1) / (-3 - 1) =
    // 0.5, the middle of the segment.
    float zn = -cam.NearDistance();
    float t = (zn - p.view.z) / (q.view.z - p.view.z);
    GraphicsWindow::ViewVertex r;
    r.view = p.view + (q.view - p.view) * t;
    // Interpolation may land slightly off the plane; setting z exactly keeps rounding from
    // deciding whether the projection accepts the point.
    r.view.z = zn;
    r.front = cam.ViewToScreen(r.view, r.screen);
    return r;
}

// The part of a segment in front of the near plane; false when none.
bool clipSegment(GraphicsWindow::ViewVertex& a, GraphicsWindow::ViewVertex& b,
                 const ViewCamera& cam) {
    if (a.front && b.front) return true;
    if (!a.front && !b.front) return false;
    // The end behind the plane is passed first in both branches, so a segment is cut at the same
    // point whichever way it runs.
    if (!a.front)
        a = cutAtNear(a, b, cam);
    else
        b = cutAtNear(b, a, cam);
    return a.front && b.front;
}

// The polygon of a triangle in front of the near plane (0, 3 or 4 corners).
int clipTriangle(const GraphicsWindow::ViewVertex* in, GraphicsWindow::ViewVertex* out,
                 const ViewCamera& cam) {
    // Walks the edges in order, so the winding is kept. One corner in front gives that corner and
    // two cuts (3), two in front give both and two cuts (4); out needs room for 4.
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        const auto& p = in[i];
        const auto& q = in[(i + 1) % 3];
        if (p.front) out[n++] = p;
        if (p.front != q.front) {
            // Ordered from the hidden end to the visible one, so two triangles sharing this edge
            // in opposite directions compute the same cut and leave no crack between them.
            auto r = cutAtNear(p.front ? q : p, p.front ? p : q, cam);
            if (r.front) out[n++] = r;
        }
    }
    return n;
}

} // namespace

// width_ and height_ are declared before camera_, so the default camera is built from the clamped
// sizes. Calling setCamera then fills the derived objToView_ and lightView_.
GraphicsWindow::GraphicsWindow(int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)),
      camera_(ViewCamera::PixelTop(width_, height_)) {
    clip_ = RECT{0, 0, width_, height_};
    setCamera(camera_);
}

void GraphicsWindow::setSize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    // Only marks the image as stale; pixels() reallocates it at the next access. The clip
    // rectangle goes back to the whole image, which drops an earlier ClipTo.
    allocated_ = false;
    clip_ = RECT{0, 0, width_, height_};
}

void GraphicsWindow::setCamera(const ViewCamera& camera) {
    camera_ = camera;
    // objToView_ combines the object transform and the camera, so it has to be rebuilt when either
    // changes; setTransform does the same. The light depends on the camera alone and is refreshed
    // only here.
    objToView_ = objTM_ * camera_.WorldToView();
    lightView_ = Normalize(VectorTransform(camera_.WorldToView(), kLightWorld));
}

void GraphicsWindow::setTransform(const Matrix3& m) {
    // Stored before Record, which copies objTM_ into the call, so the entry shows the new
    // transform.
    objTM_ = m;
    objToView_ = objTM_ * camera_.WorldToView();
    Record(GWCall(GWCall::SetTransform));
}

DWORD GraphicsWindow::transPoint(const Point3* in, Point3* out) const {
    // A null pointer gives the same answer as a point that cannot be projected.
    if (!in || !out) return 1;
    return camera_.ViewToScreen(*in * objToView_, *out) ? 0 : 1;
}

DWORD GraphicsWindow::wTransPoint(const Point3* in, Point3* out) const {
    if (!in || !out) return 1;
    return camera_.WorldToScreen(*in, *out) ? 0 : 1;
}

void GraphicsWindow::setColor(ColorType t, float r, float g, float b) {
    Point3 c(r, g, b);
    switch (t) {
    case LINE_COLOR:
        lineColor_ = c;
        break;
    case FILL_COLOR:
        fillColor_ = c;
        break;
    case TEXT_COLOR:
        textColor_ = c;
        break;
    case CLEAR_COLOR:
        clearColor_ = c;
        break;
    }
    // The colour is put into the call here because Record fills in the line colour for every other
    // kind.
    GWCall call(GWCall::SetColor);
    call.value = t;
    call.color = c;
    Record(call);
}

Point3 GraphicsWindow::getColor(ColorType t) const {
    switch (t) {
    case LINE_COLOR:
        return lineColor_;
    case FILL_COLOR:
        return fillColor_;
    case TEXT_COLOR:
        return textColor_;
    case CLEAR_COLOR:
        return clearColor_;
    }
    return lineColor_;
}

void GraphicsWindow::setRndLimits(DWORD limits) {
    // Set before Record, so the call that turns picking on is already marked as picking, and the
    // one that turns it off is not.
    limits_ = limits;
    GWCall call(GWCall::SetRndLimits);
    call.value = static_cast<int>(limits);
    Record(call);
}

Framebuffer& GraphicsWindow::pixels() {
    // Allocation waits for the first access, so a clear colour set before then becomes the
    // background. Drawing and reading both go through here, since fb_ has no valid size until this
    // has run.
    if (!allocated_) {
        fb_.Resize(width_, height_);
        fb_.Clear(PackColor(clearColor_));
        allocated_ = true;
    }
    return fb_;
}

const Framebuffer& GraphicsWindow::framebuffer() {
    return pixels();
}

void GraphicsWindow::clearScreen(RECT* rp, int useBkg) {
    // The clear ignores the rectangle set by ClipTo; only rp and the image bounds limit it.
    pixels().Clear(PackColor(clearColor_), rp);
    Record(GWCall(GWCall::ClearScreen));
}

void GraphicsWindow::startSegments() {
    Record(GWCall(GWCall::StartSegments));
}

void GraphicsWindow::endSegments() {
    Record(GWCall(GWCall::EndSegments));
}

void GraphicsWindow::segment(Point3* xyz, int vis) {
    if (!xyz) return;
    GWCall call(GWCall::Segment);
    call.points = {xyz[0], xyz[1]};
    call.value = vis;
    // Recorded before vis is looked at, so a hidden segment still leaves an entry, with value 0.
    Record(std::move(call));
    if (vis) drawSegment(xyz[0], xyz[1]);
}

void GraphicsWindow::polyline(int ct, Point3* xyz, Point3* rgb, int closed, int* es) {
    if (!xyz || ct <= 0) return;
    GWCall call(GWCall::Polyline);
    call.points.assign(xyz, xyz + ct);
    call.value = closed ? 1 : 0;
    Record(std::move(call));
    for (int i = 0; i + 1 < ct; ++i)
        drawSegment(xyz[i], xyz[i + 1]);
    // Three closed points give 0-1, 1-2 and 2-0. With two points the closing segment would only
    // retrace the first, so it is left out.
    if (closed && ct > 2) drawSegment(xyz[ct - 1], xyz[0]);
    // A single point becomes a segment of zero length, so it can still be drawn or hit.
    if (ct == 1) drawSegment(xyz[0], xyz[0]);
}

void GraphicsWindow::drawSegment(const Point3& a, const Point3& b) {
    // Segments and polylines both end here, and the pick bit alone decides between testing and
    // drawing; a picking window leaves its image untouched.
    ViewVertex va = ProjectObjectPoint(a), vb = ProjectObjectPoint(b);
    if (Picking())
        LogHitResult(TestViewSegment(va, vb, region_));
    else
        DrawViewSegment(va, vb, LineRgba());
}

void GraphicsWindow::setHitRegion(HitRegion* rgn) {
    // Hits logged against the previous region stay until clearHitCode, so a new test needs both
    // calls.
    region_ = rgn ? *rgn : HitRegion();
    Record(GWCall(GWCall::SetHitRegion));
}

void GraphicsWindow::clearHitCode() {
    hit_ = spoiled_ = false;
    hitDistance_ = 0xFFFFFFFFu;
    Record(GWCall(GWCall::ClearHitCode));
}

void GraphicsWindow::LogHitResult(const HitRegion::Result& r) {
    // One primitive reaching outside a window region spoils the whole test until clearHitCode,
    // whatever is hit before or after it.
    if (region_.IsWindow() && r.outside) spoiled_ = true;
    if (!r.hit) return;
    hit_ = true;
    float d = std::max(0.0f, r.distance);
    // 4294967040 is the largest float below 2^32; converting a float of 2^32 or more to DWORD is
    // undefined, so large distances become 0xFFFFFFFF. Fractions are cut off: 2.9 counts as 2.
    DWORD dist = d < 4294967040.0f ? static_cast<DWORD>(d) : 0xFFFFFFFFu;
    hitDistance_ = std::min(hitDistance_, dist);
}

int GraphicsWindow::DrawnSegmentCount() const {
    int n = 0;
    for (const GWCall& c : calls_)
        n += c.kind == GWCall::Segment && !c.picking;
    return n;
}

int GraphicsWindow::DrawnSegmentCount(const Point3& color) const {
    int n = 0;
    for (const GWCall& c : calls_)
        n += c.kind == GWCall::Segment && !c.picking && c.color == color;
    return n;
}

void GraphicsWindow::Record(GWCall call) {
    if (!recording_) return;
    // The state is copied at the time of the call, so callers that change state must do so before
    // recording. The log text is made before the call is moved into the list.
    call.picking = Picking();
    if (call.kind != GWCall::SetColor) call.color = lineColor_;
    call.tm = objTM_;
    CallLog::Record("GraphicsWindow", describe(call));
    calls_.push_back(std::move(call));
}

// --- drawing kit ----------------------------------------------------------------------

GraphicsWindow::ViewVertex GraphicsWindow::ProjectObjectPoint(const Point3& p) const {
    ViewVertex v;
    v.view = p * objToView_;
    v.front = camera_.ViewToScreen(v.view, v.screen);
    return v;
}

void GraphicsWindow::ProjectObjectPoints(const Point3* points, int n,
                                         std::vector<ViewVertex>& out) const {
    // Results keep the index of their input, so faces can look up corners by vertex number; a
    // count of zero or less empties the list.
    out.resize(n > 0 ? n : 0);
    for (int i = 0; i < n; ++i)
        out[i] = ProjectObjectPoint(points[i]);
}

void GraphicsWindow::DrawViewSegment(const ViewVertex& a0, const ViewVertex& b0,
                                     std::uint32_t rgba) {
    // Clipping happens in view space on copies, because the screen position of a vertex behind the
    // near plane is not valid and the caller may share the vertex with other edges.
    ViewVertex a = a0, b = b0;
    if (!clipSegment(a, b, camera_)) return;
    pixels().DrawLine(a.screen, b.screen, rgba, (limits_ & GW_Z_BUFFER) != 0, clip_);
}

void GraphicsWindow::FillViewTriangle(const ViewVertex& a, const ViewVertex& b, const ViewVertex& c,
                                      std::uint32_t rgba) {
    bool depth = (limits_ & GW_Z_BUFFER) != 0, seeThrough = (limits_ & GW_SEE_THROUGH) != 0;
    if (a.front && b.front && c.front) {
        pixels().FillTriangle(a.screen, b.screen, c.screen, rgba, depth, clip_, seeThrough);
        return;
    }
    const ViewVertex in[3] = {a, b, c};
    ViewVertex poly[4];
    int n = clipTriangle(in, poly, camera_);
    // The clipped polygon is convex, so a fan from corner 0 covers it: four corners give 0-1-2 and
    // 0-2-3, three give one triangle, none gives nothing.
    for (int i = 1; i + 1 < n; ++i)
        pixels().FillTriangle(poly[0].screen, poly[i].screen, poly[i + 1].screen, rgba, depth,
                              clip_);
}

HitRegion::Result GraphicsWindow::TestViewSegment(const ViewVertex& a0, const ViewVertex& b0,
                                                  const HitRegion& rgn) const {
    ViewVertex a = a0, b = b0;
    if (!clipSegment(a, b, camera_)) {
        HitRegion::Result r;
        r.outside = true;
        return r;
    }
    HitRegion::Result r = rgn.TestSegment(a.screen, b.screen);
    // The part behind the near plane cannot lie in the region, so a cut segment may count as a hit
    // but spoils a window selection.
    if (!a0.front || !b0.front) r.outside = true;
    return r;
}

HitRegion::Result GraphicsWindow::TestViewTriangle(const ViewVertex& a, const ViewVertex& b,
                                                   const ViewVertex& c,
                                                   const HitRegion& rgn) const {
    if (a.front && b.front && c.front) return rgn.TestTriangle(a.screen, b.screen, c.screen);
    const ViewVertex in[3] = {a, b, c};
    ViewVertex poly[4];
    int n = clipTriangle(in, poly, camera_);
    HitRegion::Result r;
    for (int i = 1; i + 1 < n; ++i) {
        HitRegion::Result part =
            rgn.TestTriangle(poly[0].screen, poly[i].screen, poly[i + 1].screen);
        // Keeps the nearest hit among the pieces, so the cut does not change which distance is
        // reported.
        if (part.hit && (!r.hit || part.distance < r.distance)) {
            r.hit = true;
            r.distance = part.distance;
        }
    }
    // This point is reached only when some corner is behind the near plane, so the triangle counts
    // as reaching outside even if every visible piece is inside.
    r.outside = true;
    return r;
}

std::uint32_t GraphicsWindow::FaceColor(const Point3& kd, const Point3& v0, const Point3& v1,
                                        const Point3& v2) const {
    if (!(limits_ & GW_ILLUM)) return PackColor(kd);
    Point3 n = Normalize((v1 - v0) ^ (v2 - v0));
    // The absolute value lights both sides alike, so the winding of the corners does not matter.
    // Corners and light must both be in view space for the product to mean anything.
    float lit = kAmbient + kDiffuse * std::fabs(n % lightView_);
    return PackColor(kd * lit);
}

void GraphicsWindow::ClipTo(const RECT* rect) {
    RECT all{0, 0, width_, height_};
    if (!rect) {
        clip_ = all;
        return;
    }
    // For a 640 x 480 image, {-10, 20, 50, 9999} becomes {0, 20, 50, 480}. A rectangle wholly
    // outside ends up with left >= right or top >= bottom, which the framebuffer takes as empty
    // and draws nothing.
    clip_ = RECT{std::max(all.left, rect->left), std::max(all.top, rect->top),
                 std::min(all.right, rect->right), std::min(all.bottom, rect->bottom)};
}
