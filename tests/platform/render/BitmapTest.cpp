// Bitmaps and viewport textures: what the manager makes and refuses, pixels in
// and out, the DIB the texture maker makes (size, forced size, byte order,
// bottom-up rows) and the handles it counts.
#include "platform/render/Bitmap.h"

#include <gtest/gtest.h>

#include "platform/render/TexHandle.h"

namespace {

// Gives null when the manager refuses. Otherwise the caller owns the bitmap and ends it with
// DeleteThis, or LiveBitmaps stays above 0.
Bitmap* Make(int w, int h, int type = BMM_TRUE_64) {
    BitmapInfo bi;
    bi.SetName(u"Test");
    bi.SetWidth(w);
    bi.SetHeight(h);
    bi.SetType(type);
    return TheManager->Create(&bi);
}

TEST(Bitmap, ManagerMakesOnlyUsableBitmaps) {
    // The sizes sit at the edges. One over the side limit with height 1 is a small bitmap in area,
    // so it is the side alone that gets it refused.
    const struct {
        int w, h, type;
        bool made;
    } cases[] = {
        {4, 3, BMM_TRUE_64, true},
        {1, 1, BMM_TRUE_32, true},
        {0, 3, BMM_TRUE_64, false},
        {4, -1, BMM_TRUE_64, false},
        {kMaxBitmapSide + 1, 1, BMM_TRUE_64, false},
        {4, 4, 99, false},
    };
    for (const auto& c : cases) {
        Bitmap* bm = Make(c.w, c.h, c.type);
        EXPECT_EQ(bm != nullptr, c.made) << c.w << "x" << c.h << " type " << c.type;
        if (bm) bm->DeleteThis();
    }
    EXPECT_EQ(TheManager->Create(nullptr), nullptr);
    TheManager->SetCreateFails(true);
    EXPECT_EQ(Make(4, 4), nullptr);
    // TheManager is shared by the tests in this process; left switched on, Make would return null
    // in the ones that follow.
    TheManager->SetCreateFails(false);
    EXPECT_EQ(TheManager->LiveBitmaps(), 0);
}

TEST(Bitmap, PixelsGoInsideOnly) {
    Bitmap* bm = Make(4, 2);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(TheManager->LiveBitmaps(), 1);
    const BMM_Color_64 row[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    EXPECT_EQ(bm->PutPixels(0, 1, 4, row), 1);
    // 1 + 4 = 5 is beyond the width of 4. The run is refused as a whole and not clipped, which the
    // read of pixel (1, 0) below confirms.
    EXPECT_EQ(bm->PutPixels(1, 0, 4, row), 0); // one past the end: nothing written
    EXPECT_EQ(bm->PutPixels(0, 2, 1, row), 0);
    EXPECT_EQ(bm->PutPixels(0, 0, 1, nullptr), 0);
    BMM_Color_64 back[4];
    ASSERT_EQ(bm->GetPixels(0, 1, 4, back), 1);
    EXPECT_EQ(back[3], row[3]);
    ASSERT_EQ(bm->GetPixels(1, 0, 1, back), 1);
    EXPECT_EQ(back[0], BMM_Color_64{});
    bm->DeleteThis();
    EXPECT_EQ(TheManager->LiveBitmaps(), 0);
}

TEST(TexHandleMaker, DibHoldsTheBitmapBottomUpInBgra) {
    Bitmap* bm = Make(2, 2);
    // Channels have 16 bits and the DIB keeps the high byte: 0x1200 becomes 0x12.
    const BMM_Color_64 top[2] = {{0xFF00, 0x1200, 0x3400, 0xFFFF}, {0, 0, 0, 0}};
    const BMM_Color_64 bottom[2] = {{0, 0, 0, 0x8000}, {0x0100, 0x0200, 0x0300, 0x0400}};
    bm->PutPixels(0, 0, 2, top);
    bm->PutPixels(0, 1, 2, bottom);
    TexHandleMaker maker;
    BITMAPINFO* dib = maker.BitmapToDIB(bm, 5, 0);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(maker.LastUVFlags(), 5);
    EXPECT_EQ(dib->bmiHeader.biSize, 40u);
    EXPECT_EQ(dib->bmiHeader.biWidth, 2);
    EXPECT_EQ(dib->bmiHeader.biHeight, 2);
    EXPECT_EQ(dib->bmiHeader.biBitCount, 32);
    // DibPixel counts rows from the top, so (0, 0) is the first pixel of `top` although that row
    // is stored last.
    const RGBQUAD* p = DibPixel(dib, 0, 0);
    EXPECT_EQ(p->rgbRed, 0xFF);
    EXPECT_EQ(p->rgbGreen, 0x12);
    EXPECT_EQ(p->rgbBlue, 0x34);
    EXPECT_EQ(p->rgbReserved, 0xFF);
    // Win32 keeps the last row first.
    const auto* data = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(dib) + 40);
    EXPECT_EQ(data[1].rgbRed, 0x01);
    EXPECT_EQ(data[1].rgbReserved, 0x04);
    EXPECT_EQ(DibPixel(dib, 2, 0), nullptr);
    FreeDIB(dib);

    maker.SetSize(4);
    dib = maker.BitmapToDIB(bm, 0, 0, TRUE, FALSE); // forced to the texture width
    EXPECT_EQ(dib->bmiHeader.biWidth, 4);
    EXPECT_EQ(dib->bmiHeader.biHeight, 2);
    // Four columns are filled from two, so column 1 comes from source column 0 and keeps its full
    // red. Blending with the black neighbour would give less.
    EXPECT_EQ(DibPixel(dib, 1, 0)->rgbRed, 0xFF); // nearest pixel
    FreeDIB(dib);
    bm->DeleteThis();
    EXPECT_EQ(maker.BitmapToDIB(nullptr, 0, 0), nullptr);
}

TEST(TexHandleMaker, HandlesAreUniqueCountedAndNeverMadeFromNothing) {
    TexHandleMaker maker;
    EXPECT_EQ(maker.CreateHandle(nullptr), nullptr);
    // A refused handle is not counted as made.
    EXPECT_EQ(maker.HandlesMade(), 0);
    Bitmap* bm = Make(2, 2);
    TexHandle* a = maker.CreateHandle(maker.BitmapToDIB(bm, 0, 0));
    TexHandle* b = maker.CreateHandle(maker.BitmapToDIB(bm, 0, 0));
    bm->DeleteThis();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a->GetHandle(), b->GetHandle());
    EXPECT_NE(a->GetHandle(), 0u);
    // HandlesMade counts what was created, while LiveHandles falls again with each DeleteThis. The
    // bitmap is already gone here, so the handles do not depend on it.
    EXPECT_EQ(maker.HandlesMade(), 2);
    EXPECT_EQ(maker.LiveHandles(), 2);
    a->DeleteThis();
    b->DeleteThis();
    EXPECT_EQ(maker.LiveHandles(), 0);
}

} // namespace
