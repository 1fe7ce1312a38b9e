// The pixels a graphics window draws into: an RGBA image with a depth buffer, and
// the two primitives everything is made of, a line and a filled triangle, both
// given in screen coordinates.
//
// Screen coordinates: x to the right and y down in pixels, pixel (i, j) covering
// [i, i + 1) x [j, j + 1); z is the depth, smaller is nearer, and varies linearly
// over the screen (the camera makes it so, ViewCamera.h).
//
// Pixel rules:
//  - A triangle covers the pixels whose centres (i + 0.5, j + 0.5) lie inside it
//    (on an edge: only the top and left edges cover, so neighbours sharing an edge
//    never both draw a pixel); its depth is interpolated at the centre.
//  - A line covers the pixel under each of its steps, one step per pixel along its
//    longer axis from the first end to the last, both ends included; a point of
//    zero length covers the pixel under it. Its depth is interpolated along it.
//  - Faces and lines are kept in two layers and composed when a pixel is read, so
//    the outcome does not depend on the order of drawing. With the depth test, a
//    face is kept where it is nearer than the faces before it (the earlier on
//    ties), a line where it is not farther than the lines before it (the later on
//    ties). A pixel shows its line when the line is not farther than its face by
//    more than a small relative margin (so edges show on the faces they bound),
//    else its face; a face drawn see-through lets a line behind it show half
//    strength. Without the depth test a face covers what is there (lines included)
//    and a line lies over everything.
//  - Nothing is drawn outside the clip rectangle (right and bottom exclusive)
//    intersected with the image. Coordinates that are not finite draw nothing;
//    far-away coordinates are clipped, never wrapped.
//
// Colours are packed as r | g << 8 | b << 16 | a << 24 (PackRgba).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/Win32Types.h"
#include "platform/geom/Point3.h"
#include "platform/win32/user/WindowImage.h"

constexpr std::uint32_t PackRgba(int r, int g, int b, int a = 255) {
    return static_cast<std::uint32_t>(r & 0xFF) | static_cast<std::uint32_t>(g & 0xFF) << 8 |
           static_cast<std::uint32_t>(b & 0xFF) << 16 | static_cast<std::uint32_t>(a & 0xFF) << 24;
}
// A colour of channels 0..1 (clamped; NaN is 0) as an opaque packed colour.
std::uint32_t PackColor(const Point3& rgb);

class Framebuffer {
  public:
    // Sizes below 1 become 1. The image is cleared to opaque black, depths to far.
    void Resize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    RECT Bounds() const { return RECT{0, 0, width_, height_}; }

    // Fills the rectangle (the whole image when null) with the colour and resets its
    // depths to far.
    void Clear(std::uint32_t rgba, const RECT* rect = nullptr);

    void DrawLine(const Point3& a, const Point3& b, std::uint32_t rgba, bool depthTest,
                  const RECT& clip);
    void FillTriangle(const Point3& a, const Point3& b, const Point3& c, std::uint32_t rgba,
                      bool depthTest, const RECT& clip, bool seeThrough = false);

    // The packed colour a pixel shows; 0 outside the image.
    std::uint32_t Pixel(int x, int y) const;
    // The pixel as a COLORREF (CLR_INVALID outside the image).
    COLORREF PixelColorRef(int x, int y) const;
    // The depth of a pixel's face; +infinity where none was drawn or outside.
    float Depth(int x, int y) const;
    RgbaImage ToImage() const;

  private:
    void fillClipped(const Point3& a, const Point3& b, const Point3& c, std::uint32_t rgba,
                     bool depthTest, const RECT& clip, bool seeThrough);
    void plot(int x, int y, float z, std::uint32_t rgba, bool depthTest);
    std::uint32_t composed(size_t i) const;
    int width_ = 0, height_ = 0;
    // width * height each, row order, y * width + x.
    std::vector<std::uint32_t> faceColor_;
    std::vector<float> faceDepth_;
    std::vector<std::uint8_t> faceSeeThrough_;
    std::vector<std::uint32_t> lineColor_;
    std::vector<float> lineDepth_; // +infinity: no line; -infinity: over everything
};
