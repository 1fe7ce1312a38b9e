// The graphics window of a viewport: what objects draw with in Display and hit
// test with in HitTest. It draws into an RGBA image with a depth buffer
// (Framebuffer.h) through a camera (ViewCamera.h), and records every call.
//
// Drawing state:
//  - setTransform: object space to world space for what follows.
//  - setColor(LINE_COLOR, ...): the colour of segments, polylines and mesh edges.
//  - setRndLimits: the render limits. GW_WIREFRAME draws meshes as their visible
//    edges only; otherwise faces are filled, lit by a fixed light when GW_ILLUM is
//    set (flat colour otherwise), with their visible edges over them when
//    GW_POLY_EDGES is set. GW_SEE_THROUGH draws faces see-through: lines behind them
//    show at half strength. GW_Z_BUFFER turns the depth test on. GW_PICK turns the
//    window into a hit tester: segments, polylines and mesh faces are tested
//    against the hit region instead of drawn.
//  - startSegments / segment / endSegments: a batch of line segments; a segment is
//    drawn (or tested) only when its visibility flag is non-zero.
//
// Hit testing: setHitRegion copies the region; clearHitCode forgets earlier hits;
// checkHitCode answers whether something was hit since (for a window region: and
// nothing reached outside it); getHitDistance answers the least distance in pixels
// of those hits (0xFFFFFFFF when none).
//
// Recording: every call is appended to Calls() (the drawing state in force with
// it) and written to the call log (CallLog.h) as kind "GraphicsWindow"; mesh and
// shape drawing are one call each, whatever they draw. SetRecording(false) keeps
// only the pixels.
//
// The drawing kit after the host calls (ProjectObjectPoints, FillViewTriangle,
// ...) is the viewport layer's own: Mesh::render, Mesh::select and
// PolyShape::Render are built on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Framebuffer.h"
#include "HitRegion.h"
#include "ViewCamera.h"
#include "platform/base/MaxTypes.h"
#include "platform/base/Win32Types.h"
#include "platform/geom/Matrix3.h"
#include "platform/geom/Point3.h"
#include "platform/scene/Material.h"

enum ColorType { LINE_COLOR = 0, FILL_COLOR = 1, TEXT_COLOR = 2, CLEAR_COLOR = 3 };

// Render limits.
constexpr DWORD GW_WIREFRAME = 0x1;
constexpr DWORD GW_ILLUM = 0x2;
constexpr DWORD GW_FLAT = 0x4;
constexpr DWORD GW_Z_BUFFER = 0x20;
constexpr DWORD GW_POLY_EDGES = 0x80;
constexpr DWORD GW_PICK = 0x1000;
constexpr DWORD GW_SEE_THROUGH = 0x4000;

// Components of mesh and shape drawing.
constexpr int COMP_ALL = 0xFF;

// One recorded call.
struct GWCall {
    enum Kind {
        SetTransform,
        SetColor,
        SetRndLimits,
        SetHitRegion,
        ClearHitCode,
        ClearScreen,
        StartSegments,
        Segment,
        EndSegments,
        Polyline,
        MeshRender,
        MeshSelect,
        ShapeRender,
    };
    explicit GWCall(Kind k) : kind(k) {}
    Kind kind;
    bool picking = false;       // the pick bit was set
    Point3 color;               // the line colour in force (SetColor: the colour set)
    std::vector<Point3> points; // Segment: its two ends; Polyline: its points (object space)
    int value = 0;              // Segment: vis flag; Polyline: closed; SetColor: colour type;
                                // SetRndLimits: the limits; Mesh*: faces; ShapeRender: lines
    int count = 0;              // Mesh*, ShapeRender: the material count
    bool damage = false;        // Mesh*, ShapeRender: a damage rectangle was given
    Matrix3 tm;                 // the transform in force
};

class GraphicsWindow {
  public:
    // The image is allocated on first drawing.
    explicit GraphicsWindow(int width = 640, int height = 480);

    // --- size, camera, transform --------------------------------------------------
    // Resizing clears the image; the camera is kept (set one of the new size).
    void setSize(int width, int height);
    int getWinSizeX() const { return width_; }
    int getWinSizeY() const { return height_; }
    void setCamera(const ViewCamera& camera);
    const ViewCamera& getCamera() const { return camera_; }
    void setTransform(const Matrix3& m);
    Matrix3 getTransform() const { return objTM_; }
    // Screen point (x, y pixels, depth) of an object-space point through the
    // transform; answers 0, or 1 (out untouched) when the point is behind the near
    // plane. wTransPoint takes a world-space point.
    DWORD transPoint(const Point3* in, Point3* out) const;
    DWORD wTransPoint(const Point3* in, Point3* out) const;

    // --- colours and materials ------------------------------------------------------
    void setColor(ColorType t, float r, float g, float b);
    void setColor(ColorType t, const Point3& c) { setColor(t, c.x, c.y, c.z); }
    Point3 getColor(ColorType t) const;
    void setMaterial(const Material& m) { material_ = m; }
    Material* getMaterial() { return &material_; }

    // --- render limits and drawing --------------------------------------------------
    void setRndLimits(DWORD limits);
    DWORD getRndLimits() const { return limits_; }
    // Fills the rectangle (the whole image when null) with the clear colour and
    // resets its depths.
    void clearScreen(RECT* rp = nullptr, int useBkg = FALSE);
    void startSegments();
    void segment(Point3* xyz, int vis);
    void endSegments();
    // ct points (object space); the closing segment too when closed. Per-point
    // colours and edge flags are not used (the line colour is).
    void polyline(int ct, Point3* xyz, Point3* rgb, int closed, int* es);

    // --- hit testing ----------------------------------------------------------------
    void setHitRegion(HitRegion* rgn);
    const HitRegion& getHitRegion() const { return region_; }
    void clearHitCode();
    BOOL checkHitCode() const { return hit_ && !spoiled_ ? TRUE : FALSE; }
    DWORD getHitDistance() const { return hitDistance_; }

    // --- the image ------------------------------------------------------------------
    const Framebuffer& framebuffer();
    RgbaImage GetImage() { return framebuffer().ToImage(); }
    // The pixel as a COLORREF (CLR_INVALID outside the image).
    COLORREF Pixel(int x, int y) { return framebuffer().PixelColorRef(x, y); }

    // --- the record -----------------------------------------------------------------
    const std::vector<GWCall>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    void SetRecording(bool on) { recording_ = on; }
    // Segment calls drawn (not tested) in the record, and those of them in the
    // given line colour.
    int DrawnSegmentCount() const;
    int DrawnSegmentCount(const Point3& color) const;

    // --- the viewport layer's drawing kit -------------------------------------------
    struct ViewVertex {
        Point3 view;   // view space
        Point3 screen; // valid when front
        bool front = false;
    };
    bool Picking() const { return (limits_ & GW_PICK) != 0; }
    void ProjectObjectPoints(const Point3* points, int n, std::vector<ViewVertex>& out) const;
    ViewVertex ProjectObjectPoint(const Point3& p) const;
    // Drawn within the clip rectangle (ClipTo), with the depth test when the limits
    // ask for it.
    void DrawViewSegment(const ViewVertex& a, const ViewVertex& b, std::uint32_t rgba);
    void FillViewTriangle(const ViewVertex& a, const ViewVertex& b, const ViewVertex& c,
                          std::uint32_t rgba);
    HitRegion::Result TestViewSegment(const ViewVertex& a, const ViewVertex& b,
                                      const HitRegion& rgn) const;
    HitRegion::Result TestViewTriangle(const ViewVertex& a, const ViewVertex& b,
                                       const ViewVertex& c, const HitRegion& rgn) const;
    // Counts a tested primitive into the hit code (and distance).
    void LogHitResult(const HitRegion::Result& r);
    // The colour of a face of diffuse colour kd whose view-space corners are given,
    // under the limits in force.
    std::uint32_t FaceColor(const Point3& kd, const Point3& v0, const Point3& v1,
                            const Point3& v2) const;
    std::uint32_t LineRgba() const { return PackColor(lineColor_); }
    // Restricts drawing to the rectangle (null: the whole image) until reset.
    void ClipTo(const RECT* rect);
    void Record(GWCall call);

  private:
    Framebuffer& pixels();
    void drawSegment(const Point3& a, const Point3& b);
    int width_, height_;
    ViewCamera camera_;
    Matrix3 objTM_, objToView_;
    Point3 lineColor_{1.0f, 1.0f, 1.0f}, fillColor_{0.5f, 0.5f, 0.5f}, textColor_{1.0f, 1.0f, 1.0f},
        clearColor_{0.24f, 0.25f, 0.27f};
    Point3 lightView_; // the fixed light in view space
    Material material_{Point3(0.7f, 0.7f, 0.7f)};
    DWORD limits_ = GW_Z_BUFFER | GW_ILLUM;
    HitRegion region_;
    bool hit_ = false, spoiled_ = false;
    DWORD hitDistance_ = 0xFFFFFFFFu;
    bool allocated_ = false;
    Framebuffer fb_;
    RECT clip_;
    bool recording_ = true;
    std::vector<GWCall> calls_;
};
