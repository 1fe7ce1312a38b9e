// A window and its visible children composed into one RGBA image, as a person
// would see them on the screen: the window's pixels, then each visible child's
// (recursively, in creation order, so later children lie on top) clipped to its
// parent's client area. Pending paints in the tree are done first. Pixels that no
// window ever drew stay transparent (alpha 0).
//
//   RgbaImage img = RenderWindowImage(rollout);
//   COLORREF c = img.Pixel(10, 4);
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/Win32Types.h"

struct RgbaImage {
    int width = 0, height = 0;
    // width * height pixels, row order, y * width + x, 4 bytes each: r, g, b, a.
    std::vector<std::uint8_t> rgba;

    // The pixel as a COLORREF (CLR_INVALID outside the image or where transparent).
    COLORREF Pixel(int x, int y) const;
};

// An empty image for a handle that names no window.
RgbaImage RenderWindowImage(HWND hwnd);
