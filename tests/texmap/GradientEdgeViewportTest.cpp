// The edge-gradient map in the viewports: the ramp's image (columns at x / n,
// every row alike, colours clamped before the 16-bit conversion), one texture per
// release, a release on every change, and no texture without an image.
#include <gtest/gtest.h>

#include "GradientEdgeFixtures.h"
#include "platform/params/ParamBlock2.h"
#include "platform/render/Bitmap.h"
#include "platform/render/TexHandle.h"
#include "platform/render/UVGen.h"
#include "texmap/GradientEdgeBlock.h"

namespace {

using namespace gradienttest;

// Checks the viewport side of the map in two stages: the ramp is sampled into a square bitmap, and
// that image is turned into a display DIB or a cached texture handle. The tests take the expected
// pixels from the ramp itself, through this truncating conversion to 16 bits. The bitmap manager
// and the handle maker count live and created objects, so caching and release show up as numbers.
WORD Channel16(float v) {
    return static_cast<WORD>(v * 65535.0f);
}

TEST_F(MapTest, TheRampImageShowsTheRampAtEachColumnOnEveryRow) {
    Bitmap* bm = map->BuildRampBitmap(4);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(MSTR(bm->Name()), u"GradientEdgeTemp");
    EXPECT_EQ(bm->Type(), BMM_TRUE_64);
    ASSERT_EQ(bm->Width(), 4);
    ASSERT_EQ(bm->Height(), 4);
    // With n = 4 the last column stands at 3 / 4, so the ramp's value at 1 is not in the image.
    const float at[4] = {0.0f, 0.25f, 0.5f, 0.75f};
    for (int y = 0; y < 4; ++y) {
        BMM_Color_64 row[4];
        ASSERT_EQ(bm->GetPixels(0, y, 4, row), 1);
        for (int x = 0; x < 4; ++x) {
            const AColor c = map->Ramp().PlainColorAt(at[x]);
            EXPECT_EQ(row[x], (BMM_Color_64{Channel16(c.r), Channel16(c.g), Channel16(c.b), 65535}))
                << x << ", " << y;
        }
    }
    bm->DeleteThis();
    EXPECT_EQ(TheManager->LiveBitmaps(), 0);
}

TEST_F(MapTest, ColoursAreClampedBeforeTheSixteenBitConversion) {
    RampMarker* m = map->Ramp().MutableMarker(0);
    m->color = AColor(1.2f, -0.1f, 0.5f, 1.0f);
    // The marker was written directly; this call publishes the change before the bitmap is built
    // from the ramp.
    map->SortAndMerge();
    Bitmap* bm = map->BuildRampBitmap(2);
    BMM_Color_64 first;
    bm->GetPixels(0, 0, 1, &first);
    // 1.2 is held to 1 and gives 65535, -0.1 is held to 0, and 0.5 * 65535 = 32767.5 truncates to
    // 32767.
    EXPECT_EQ(first, (BMM_Color_64{65535, 0, 32767, 65535}));
    bm->DeleteThis();
}

TEST_F(MapTest, OneTexturePerReleaseAndNoneWithoutAnImage) {
    TexHandleMaker maker;
    maker.SetSize(4);
    EXPECT_TRUE(map->SupportTexDisplay());
    const DWORD_PTR first = map->GetActiveTexHandle(0, maker);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(map->GetActiveTexHandle(0, maker), first);
    EXPECT_EQ(map->GetActiveTexHandle(500, maker), first); // valid for ever
    EXPECT_EQ(maker.HandlesMade(), 1);
    EXPECT_EQ(maker.LastUVFlags(), map->GetTheUVGen()->GetTextureTiling());

    // Any change notification releases it; the next request builds a new one.
    map->GetParamBlock(0)->SetValue(kEdgeAngle, 0, 5.0f);
    EXPECT_EQ(maker.LiveHandles(), 0);
    const DWORD_PTR second = map->GetActiveTexHandle(0, maker);
    EXPECT_NE(second, first);
    map->ActivateTexDisplay(TRUE); // switching on changes nothing
    EXPECT_EQ(map->GetActiveTexHandle(0, maker), second);
    map->ActivateTexDisplay(FALSE);
    EXPECT_EQ(maker.LiveHandles(), 0);
    map->InsertMarker(0.3f, AColor(1.0f, 0.0f, 0.0f, 1.0f)); // a marker edit too
    // The insertion came while no texture was live, so one is built here to give the deletion
    // something to release.
    map->GetActiveTexHandle(0, maker);
    map->DeleteMarkerAt(0.3f, 0.001f);
    EXPECT_EQ(maker.LiveHandles(), 0);

    // No bitmap, no image, no texture.
    TheManager->SetCreateFails(true);
    const int made = maker.HandlesMade();
    Interval valid = NEVER;
    EXPECT_EQ(map->GetVPDisplayDIB(0, maker, valid), nullptr);
    EXPECT_EQ(valid, NEVER);
    EXPECT_EQ(map->GetActiveTexHandle(0, maker), 0u);
    EXPECT_EQ(maker.HandlesMade(), made);
    TheManager->SetCreateFails(false);
    // Bitmap creation works again here, so the zero size alone accounts for the missing handle.
    maker.SetSize(0);
    EXPECT_EQ(map->GetActiveTexHandle(0, maker), 0u);
}

TEST_F(MapTest, TheDisplayImageIsTheRampsImageForTheTextureSize) {
    TexHandleMaker maker;
    maker.SetSize(8);
    Interval valid = NEVER;
    BITMAPINFO* dib = map->GetVPDisplayDIB(0, maker, valid);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(valid, FOREVER);
    EXPECT_EQ(dib->bmiHeader.biWidth, 8);
    EXPECT_EQ(dib->bmiHeader.biHeight, 8);
    const AColor c = map->Ramp().PlainColorAt(0.5f);
    // Column 4 of 8 stands at 0.5. The DIB holds 8 bits a channel, the high byte of the 16-bit
    // value.
    EXPECT_EQ(DibPixel(dib, 4, 7)->rgbRed, Channel16(c.r) >> 8);
    EXPECT_EQ(DibPixel(dib, 0, 0)->rgbRed, 0);
    FreeDIB(dib);
}

} // namespace
