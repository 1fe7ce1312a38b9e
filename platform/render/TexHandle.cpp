// The texture maker: DIBs from bitmaps, handles from DIBs.
#include "TexHandle.h"

#include <vector>

#include "platform/base/MaxHeap.h"
#include "platform/render/Bitmap.h"

namespace {
// Shared by the handles of all makers, so two makers do not give out the same value.
DWORD_PTR g_nextHandle = 1;
}

// Owns its DIB, but only refers to the maker, whose live count the destructor lowers; the maker
// must therefore outlive its handles.
class MadeTexHandle : public TexHandle {
  public:
    MadeTexHandle(TexHandleMaker& maker, BITMAPINFO* dib)
        : maker_(maker), dib_(dib), handle_(g_nextHandle++) {
        ++maker_.made_;
        ++maker_.live_;
    }
    ~MadeTexHandle() override {
        FreeDIB(dib_);
        --maker_.live_;
    }
    DWORD_PTR GetHandle() override { return handle_; }
    void DeleteThis() override { delete this; }

  private:
    TexHandleMaker& maker_;
    BITMAPINFO* dib_;
    DWORD_PTR handle_;
};

const RGBQUAD* DibPixel(const BITMAPINFO* dib, int x, int y) {
    if (!dib) return nullptr;
    const BITMAPINFOHEADER& h = dib->bmiHeader;
    if (h.biBitCount != 32 || x < 0 || y < 0 || x >= h.biWidth || y >= h.biHeight) return nullptr;
    const auto* pixels =
        reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(dib) + h.biSize);
    // Rows are stored bottom-up while y counts from the top. In a 4 x 3 image, (1, 0) is at index
    // (3 - 1 - 0) * 4 + 1 = 9. At 32 bits a pixel, rows need no padding, so the width is also the
    // stride.
    return pixels + static_cast<size_t>(h.biHeight - 1 - y) * h.biWidth + x;
}

void FreeDIB(BITMAPINFO* dib) {
    MAX_free(dib);
}

BITMAPINFO* TexHandleMaker::BitmapToDIB(Bitmap* bm, int uvflags, int extraFlags, BOOL forceW,
                                        BOOL forceH) {
    // Noted before the null test, so a call that yields no DIB still updates the flags.
    lastUVFlags_ = uvflags;
    if (!bm) return nullptr;
    const int w = forceW ? Size() : bm->Width();
    const int h = forceH ? Size() : bm->Height();
    // Forced sides come from Size(), which may be set to anything, so they pass the same range
    // test as the bitmap's own before memory is sized from them.
    if (w < 1 || h < 1 || w > kMaxBitmapSide || h > kMaxBitmapSide) return nullptr;
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    auto* dib = static_cast<BITMAPINFO*>(
        MAX_calloc(1, sizeof(BITMAPINFOHEADER) + pixels * sizeof(RGBQUAD)));
    if (!dib) return nullptr;
    // The header must be complete before the pixel loop, because DibPixel reads the depth and size
    // from it to find each pixel.
    BITMAPINFOHEADER& hd = dib->bmiHeader;
    hd.biSize = sizeof(BITMAPINFOHEADER);
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = 32;
    hd.biCompression = BI_RGB;
    hd.biSizeImage = static_cast<DWORD>(pixels * sizeof(RGBQUAD));
    std::vector<BMM_Color_64> row(bm->Width());
    for (int y = 0; y < h; ++y) {
        // Picks the source row by rounding down: from 100 rows to 64, row 63 reads 63 * 100 / 64 =
        // 98. As y stays below h, the result stays below the bitmap's height; columns work alike.
        bm->GetPixels(0, static_cast<int>(static_cast<long long>(y) * bm->Height() / h),
                      bm->Width(), row.data());
        for (int x = 0; x < w; ++x) {
            const BMM_Color_64& c =
                row[static_cast<size_t>(static_cast<long long>(x) * bm->Width() / w)];
            auto* p = const_cast<RGBQUAD*>(DibPixel(dib, x, y));
            *p = RGBQUAD{static_cast<BYTE>(c.b >> 8), static_cast<BYTE>(c.g >> 8),
                         static_cast<BYTE>(c.r >> 8), static_cast<BYTE>(c.a >> 8)};
        }
    }
    return dib;
}

TexHandle* TexHandleMaker::CreateHandle(BITMAPINFO* bminf, int uvflags, int extraFlags) {
    if (!bminf) return nullptr;
    return new MadeTexHandle(*this, bminf);
}
