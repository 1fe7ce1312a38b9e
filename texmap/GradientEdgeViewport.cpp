// The edge-gradient map in the viewports: an image of its ramp, made into a
// texture on the first request after a release and kept until the next release.
#include "GradientEdge.h"
#include "platform/base/MaxHeap.h"
#include "platform/render/Bitmap.h"
#include "platform/render/TexHandle.h"
#include "platform/render/UVGen.h"

namespace {

// A channel in [0, 1] (NaN as 0) as a 16-bit value, truncated.
WORD To16(float v) {
    if (!(v > 0.0f)) return 0;
    if (v > 1.0f) v = 1.0f;
    return static_cast<WORD>(v * 65535.0f);
}

} // namespace

void GradientEdge::ReleaseViewportTexture() {
    if (vpTexture) vpTexture->DeleteThis();
    vpTexture = nullptr;
    vpTextureValid.SetEmpty();
}

void GradientEdge::ActivateTexDisplay(BOOL onoff) {
    if (!onoff) ReleaseViewportTexture();
}

DWORD_PTR GradientEdge::GetActiveTexHandle(TimeValue t, TexHandleMaker& thmaker) {
    if (vpTexture && vpTextureValid.InInterval(t)) return vpTexture->GetHandle();
    if (vpTexture) ReleaseViewportTexture();
    BITMAPINFO* image = GetVPDisplayDIB(t, thmaker, vpTextureValid, FALSE, 0, 0);
    if (!image) return 0;
    vpTexture = thmaker.CreateHandle(image);
    return vpTexture ? vpTexture->GetHandle() : 0;
}

BITMAPINFO* GradientEdge::GetVPDisplayDIB(TimeValue t, TexHandleMaker& thmaker, Interval& valid,
                                          BOOL mono, int forceW, int forceH) {
    Interval scratch = FOREVER;
    Update(t, scratch);
    Bitmap* bm = BuildRampBitmap(thmaker.Size());
    if (!bm) return nullptr;
    BITMAPINFO* image =
        thmaker.BitmapToDIB(bm, uvGen ? uvGen->GetTextureTiling() : 0, 0, forceW, forceH);
    bm->DeleteThis();
    if (image) valid = FOREVER;
    return image;
}

Bitmap* GradientEdge::BuildRampBitmap(int n) {
    BitmapInfo bi;
    bi.SetName(u"GradientEdgeTemp");
    bi.SetWidth(n);
    bi.SetHeight(n);
    bi.SetType(BMM_TRUE_64);
    Bitmap* bm = TheManager->Create(&bi);
    if (!bm) return nullptr;
    auto* row =
        static_cast<BMM_Color_64*>(MAX_calloc(static_cast<size_t>(n), sizeof(BMM_Color_64)));
    if (!row) {
        bm->DeleteThis();
        return nullptr;
    }
    // Every row is the same: column x shows the ramp at u accumulated by 1 / n.
    const float step = 1.0f / static_cast<float>(n);
    float u = 0.0f;
    for (int x = 0; x < n; ++x) {
        const AColor c = ramp.PlainColorAt(u);
        row[x] = BMM_Color_64{To16(c.r), To16(c.g), To16(c.b), 65535};
        u = u + step;
    }
    for (int y = 0; y < n; ++y)
        bm->PutPixels(0, y, n, row);
    MAX_free(row);
    return bm;
}
