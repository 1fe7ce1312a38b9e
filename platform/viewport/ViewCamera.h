// A viewport's camera: where world space lands on the screen.
//
// View space has x to the right, y up and the camera looking along -z. The screen
// has x to the right and y down in pixels, the principal point at (cx, cy). The
// screen depth is affine in screen space and smaller for nearer points: the
// distance in front of the view plane for an orthographic camera, -1 / distance
// for a perspective one (Framebuffer.h interpolates it linearly).
//
// Cameras:
//  - PixelTop: the default of a graphics window, a top view with one world unit per
//    pixel and world (x, y, 0) at screen (x, -y), the origin at the top-left corner.
//  - TopOrtho: a top view framed on a box (its xy extent fills the image less a
//    margin on every side, its centre at the image centre).
//  - PerspectiveFromAbove: a perspective view looking down at the box's centre from
//    the given elevation above the horizon and azimuth (counter-clockwise from +x,
//    the direction from the centre to the eye), at the distance where the box's
//    eight corners just fit within the margin.
// An empty box or one that is not finite frames the box of -1..1 instead; a box
// that is flat in some axis is framed as if it had a small extent there.
#pragma once

#include "platform/geom/Box3.h"
#include "platform/geom/Matrix3.h"
#include "platform/geom/Point3.h"

class ViewCamera {
  public:
    enum Kind { Orthographic, Perspective };

    ViewCamera() { setPixelTop(640, 480); }
    static ViewCamera PixelTop(int width, int height);
    static ViewCamera TopOrtho(const Box3& box, int width, int height, float margin = 0.05f);
    static ViewCamera PerspectiveFromAbove(const Box3& box, int width, int height,
                                           float elevationDeg = 50.0f, float azimuthDeg = 235.0f,
                                           float fovDeg = 45.0f, float margin = 0.05f);

    Kind GetKind() const { return kind_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    const Matrix3& WorldToView() const { return worldToView_; }
    const Matrix3& ViewToWorld() const { return viewToWorld_; }
    // Orthographic: pixels per world unit; perspective: focal length in pixels.
    float Scale() const { return scale_; }
    // Perspective: points nearer than this are clipped.
    float NearDistance() const { return near_; }

    // Screen point of a view-space point; false (s untouched) for a perspective
    // point not in front of the near plane.
    bool ViewToScreen(const Point3& v, Point3& s) const {
        if (kind_ == Orthographic) {
            s = Point3(cx_ + v.x * scale_, cy_ - v.y * scale_, -v.z);
            return true;
        }
        float d = -v.z;
        if (!(d >= near_)) return false;
        s = Point3(cx_ + scale_ * v.x / d, cy_ - scale_ * v.y / d, -1.0f / d);
        return true;
    }
    bool WorldToScreen(const Point3& w, Point3& s) const {
        return ViewToScreen(w * worldToView_, s);
    }
    // The world-space ray through a screen point (direction of unit length).
    void ScreenRay(float sx, float sy, Point3& origin, Point3& dir) const;

  private:
    void setView(const Matrix3& worldToView);
    void setPixelTop(int width, int height);
    // A camera of the kind and size; a margin outside 0..0.45 becomes 0.05.
    static ViewCamera framing(Kind kind, int width, int height, float& margin);
    Kind kind_ = Orthographic;
    int width_ = 640, height_ = 480;
    Matrix3 worldToView_, viewToWorld_;
    float scale_ = 1.0f;
    float cx_ = 0.0f, cy_ = 0.0f;
    float near_ = 0.0f;
};
