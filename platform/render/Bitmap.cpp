// The bitmap manager and its bitmaps.
#include "Bitmap.h"

#include <algorithm>
#include <new>

namespace {
BitmapManager g_manager;
}

BitmapManager* TheManager = &g_manager;

Bitmap::Bitmap(const BitmapInfo& bi)
    : name_(bi.Name()), width_(bi.Width()), height_(bi.Height()), type_(bi.Type()),
      pixels_(static_cast<size_t>(bi.Width()) * static_cast<size_t>(bi.Height())) {
    // Reached only once the pixel vector is allocated; if that throws, neither this body nor the
    // destructor runs, so the live count stays right.
    ++g_manager.live_;
}

Bitmap::~Bitmap() {
    --g_manager.live_;
}

void Bitmap::DeleteThis() {
    delete this;
}

// Compares n with width_ - x instead of adding x + n, so a huge n cannot overflow: at width 4, x =
// 2 admits n = 2 and refuses 3. An empty run at x == width_ passes.
bool Bitmap::inside(int x, int y, int n) const {
    return n >= 0 && x >= 0 && y >= 0 && y < height_ && x <= width_ && n <= width_ - x;
}

int Bitmap::PutPixels(int x, int y, int n, const BMM_Color_64* pixels) {
    if (!pixels || !inside(x, y, n)) return 0;
    std::copy(pixels, pixels + n, pixels_.begin() + static_cast<size_t>(y) * width_ + x);
    return 1;
}

int Bitmap::GetPixels(int x, int y, int n, BMM_Color_64* pixels) const {
    if (!pixels || !inside(x, y, n)) return 0;
    const auto from = pixels_.begin() + static_cast<size_t>(y) * width_ + x;
    std::copy(from, from + n, pixels);
    return 1;
}

Bitmap* BitmapManager::Create(BitmapInfo* bi) {
    if (createFails_ || !bi) return nullptr;
    if (bi->Type() != BMM_TRUE_32 && bi->Type() != BMM_TRUE_64) return nullptr;
    // Must precede construction: the constructor casts both sides to size_t, where a negative one
    // would become a huge count.
    if (bi->Width() < 1 || bi->Width() > kMaxBitmapSide || bi->Height() < 1 ||
        bi->Height() > kMaxBitmapSide)
        return nullptr;
    try {
        return new Bitmap(*bi);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
