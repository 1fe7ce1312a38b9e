// Composition of a window tree into one image.
#include "WindowImage.h"

#include <algorithm>

#include "Window.h"
#include "WindowState.h"

namespace {

// A hidden window ends the walk for its whole subtree. The child list is fetched after the
// window's own paint, so children created by that paint are painted too.
void PaintPending(HWND hwnd) {
    if (!IsWindowVisible(hwnd)) return;
    UpdateWindow(hwnd);
    for (HWND c : GetChildWindows(hwnd))
        PaintPending(c);
}

// Draws the window at (ox, oy) of the image, inside the clip rectangle.
void Compose(HWND hwnd, RgbaImage& img, int ox, int oy, RECT clip) {
    win32::WindowPtr w = win32::FindWindowRecord(hwnd);
    if (!w || !w->Visible()) return;
    // The clip only ever shrinks: a window at ox 10, 50 wide, in a clip of 0 to 40 draws columns
    // 10 to 39. Without overlap the loops do not run.
    clip.left = std::max<LONG>(clip.left, ox);
    clip.top = std::max<LONG>(clip.top, oy);
    clip.right = std::min<LONG>(clip.right, ox + w->width);
    clip.bottom = std::min<LONG>(clip.bottom, oy + w->height);
    for (int y = clip.top; y < clip.bottom; ++y)
        for (int x = clip.left; x < clip.right; ++x) {
            // Image coordinates become window coordinates here: image pixel (12, 5) of a 50 wide
            // window at (10, 4) is index 1 * 50 + 2 = 52.
            std::uint32_t p = w->pixels[static_cast<size_t>(y - oy) * w->width + (x - ox)];
            // Skipping undrawn pixels lets the parent's pixels show through.
            if ((p >> 24) == 0) continue;
            std::uint8_t* out = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
            out[0] = p & 0xFF;
            out[1] = (p >> 8) & 0xFF;
            out[2] = (p >> 16) & 0xFF;
            out[3] = 0xFF;
        }
    // Children are held to the client area, so they cannot cover the scroll bars.
    RECT inner{clip.left, clip.top, std::min<LONG>(clip.right, ox + w->ClientWidth()),
               std::min<LONG>(clip.bottom, oy + w->ClientHeight())};
    std::vector<HWND> children = w->children;
    w.reset();
    for (HWND c : children) {
        win32::WindowPtr cw = win32::FindWindowRecord(c);
        if (cw) Compose(c, img, ox + cw->x, oy + cw->y, inner);
    }
}

} // namespace

COLORREF RgbaImage::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
    const std::uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return p[3] == 0 ? CLR_INVALID : RGB(p[0], p[1], p[2]);
}

RgbaImage RenderWindowImage(HWND hwnd) {
    RgbaImage img;
    // Painting runs window procedures, which may resize or destroy the window, so the record is
    // looked up and measured only afterwards.
    PaintPending(hwnd);
    win32::WindowPtr w = win32::FindWindowRecord(hwnd);
    if (!w) return img;
    img.width = w->width;
    img.height = w->height;
    img.rgba.assign(static_cast<size_t>(img.width) * img.height * 4, 0);
    w.reset();
    Compose(hwnd, img, 0, 0, RECT{0, 0, img.width, img.height});
    return img;
}
