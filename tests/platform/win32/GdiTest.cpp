// GDI on small exact cases: rectangles, lines, regions, text, contexts and the
// live-object count.
#include <gtest/gtest.h>

#include <string>

#include "Win32Fixtures.h"
#include "platform/win32/user/FontRaster.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255);

// A test calls Open before it draws, or fills canvas and dc itself when it needs a window that has
// not been painted white.
struct Gdi : RecorderFixture {
    HWND canvas = nullptr;
    HDC dc = nullptr;
    void Open(int w, int h) {
        canvas = Make(nullptr, 0, 0, w, h);
        PumpMessages(); // the first paint, out of the way
        dc = GetDC(canvas);
        RECT all{0, 0, w, h};
        // White everywhere gives Dump a known start. A pixel that was never drawn reads as
        // CLR_INVALID and would show as '#'.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    void TearDown() override {
        // A test that leaves dc null has nothing to release.
        if (dc) ReleaseDC(canvas, dc);
        RecorderFixture::TearDown();
    }
    // One character per pixel: '.' white, 'R' red, 'B' blue, '#' anything else.
    std::string Dump(int w, int h) const {
        std::string s;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                COLORREF c = WindowPixel(canvas, x, y);
                s += c == kWhite ? '.' : c == kRed ? 'R' : c == kBlue ? 'B' : '#';
            }
            s += '\n';
        }
        return s;
    }
};

TEST_F(Gdi, RectangleOutlinesWithThePenAndFillsWithTheBrushRightAndBottomExclusive) {
    Open(6, 5);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH brush = CreateSolidBrush(kBlue);
    // The previous objects are kept so they can be selected again at the end; DeleteObject refuses
    // a pen that is still selected.
    HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
    // Corners 1, 1 and 4, 4 cover columns and rows 1 to 3, so the red outline leaves a single blue
    // pixel in the middle.
    EXPECT_TRUE(Rectangle(dc, 1, 1, 4, 4));
    EXPECT_EQ(Dump(6, 5), "......\n"
                          ".RRR..\n"
                          ".RBR..\n"
                          ".RRR..\n"
                          "......\n");
    // The null pen: the fill alone, one pixel smaller each way.
    SelectObject(dc, GetStockObject(NULL_PEN));
    // The size of 6 by 5 fills only columns 0 to 4 and rows 0 to 3.
    Rectangle(dc, 0, 0, 6, 5);
    EXPECT_EQ(Dump(6, 5), "BBBBB.\n"
                          "BBBBB.\n"
                          "BBBBB.\n"
                          "BBBBB.\n"
                          "......\n");
    // The hollow brush: the outline alone.
    RECT all{0, 0, 6, 5};
    // The hollow brush leaves the inside untouched, so the blue of the previous step has to be
    // painted over first.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(dc, pen);
    SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    // The corners are sorted to 0, 0 and 4, 3; with right and bottom excluded the outline runs
    // over columns 0 to 3 and rows 0 to 2.
    Rectangle(dc, 4, 3, 0, 0); // corners in any order
    EXPECT_EQ(Dump(6, 5), "RRRR..\n"
                          "R..R..\n"
                          "RRRR..\n"
                          "......\n"
                          "......\n");
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
}

TEST_F(Gdi, LinesExcludeTheirEndPixelAndMoveTheCurrentPosition) {
    Open(5, 5);
    // The stock DC pen takes its colour from SetDCPenColor, so the test changes colour without
    // creating pens it would have to delete.
    SelectObject(dc, GetStockObject(DC_PEN));
    SetDCPenColor(dc, kRed);
    // The starting 9, 9 makes sure the zero checked below was really written by MoveToEx.
    POINT old{9, 9};
    MoveToEx(dc, 0, 0, &old);
    EXPECT_EQ(old.x, 0); // a fresh context starts at the origin
    LineTo(dc, 4, 4);
    SetDCPenColor(dc, kBlue);
    // The red line stopped short of 4, 4 but left the current position there. This line starts on
    // that pixel, which is why it is blue, and runs up to row 1 without drawing 4, 0.
    LineTo(dc, 4, 0);
    LineTo(dc, 4, 0); // zero length: nothing
    EXPECT_EQ(Dump(5, 5), "R....\n"
                          ".R..B\n"
                          "..R.B\n"
                          "...RB\n"
                          "....B\n");
}

TEST_F(Gdi, PolygonRegionsFillPixelCentresByTheirMode) {
    Open(5, 4);
    POINT tri[3] = {{0, 0}, {4, 0}, {0, 4}};
    // The slanted edge is x + y = 4 and a pixel counts by its centre. In row 0 the centre of
    // column 2 gives 2.5 + 0.5 = 3 and is inside, while column 3 gives exactly 4 and is out, so
    // the rows hold 3, 2, 1 and 0 pixels.
    HRGN rgn = CreatePolygonRgn(tri, 3, ALTERNATE);
    HBRUSH red = CreateSolidBrush(kRed);
    ASSERT_TRUE(FillRgn(dc, rgn, red));
    EXPECT_EQ(Dump(5, 4), "RRR..\n"
                          "RR...\n"
                          "R....\n"
                          ".....\n");
    EXPECT_TRUE(PtInRegion(rgn, 1, 1));
    // The centre 2.5, 1.5 sums to 4 and lies on the edge itself, which does not count as inside.
    EXPECT_FALSE(PtInRegion(rgn, 2, 1));
    // A square walked twice: even-odd leaves it empty, nonzero fills it.
    POINT twice[8] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}, {2, 0}, {2, 2}, {0, 2}};
    HRGN alt = CreatePolygonRgn(twice, 8, ALTERNATE), wind = CreatePolygonRgn(twice, 8, WINDING);
    EXPECT_FALSE(PtInRegion(alt, 1, 1));
    EXPECT_TRUE(PtInRegion(wind, 1, 1));
    // Fewer than three points, or a mode that is neither ALTERNATE nor WINDING, gives no region.
    EXPECT_EQ(CreatePolygonRgn(tri, 2, ALTERNATE), nullptr);
    EXPECT_EQ(CreatePolygonRgn(tri, 3, 7), nullptr);
    for (HGDIOBJ o : {rgn, alt, wind, red})
        EXPECT_TRUE(DeleteObject(o));
}

TEST_F(Gdi, ObjectsCountAsLiveUntilDeletedAndASelectedOneIsKept) {
    Open(4, 4);
    // Counts are compared with this starting value, since other objects may already be alive.
    const int before = GdiLiveObjectCount();
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH brush = CreateSolidBrush(kBlue);
    POINT tri[3] = {{0, 0}, {4, 0}, {0, 4}};
    HRGN rgn = CreatePolygonRgn(tri, 3, ALTERNATE);
    HFONT font = CreateFontW(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"MS Shell Dlg");
    // The pen, the brush, the region and the font each add one.
    EXPECT_EQ(GdiLiveObjectCount(), before + 4);
    HGDIOBJ old = SelectObject(dc, pen);
    EXPECT_EQ(old, GetStockObject(BLACK_PEN));
    EXPECT_FALSE(DeleteObject(pen)); // still selected
    // Selecting the old pen back hands over the red one, and from then on it can be deleted.
    EXPECT_EQ(SelectObject(dc, old), pen);
    for (HGDIOBJ o : {pen, brush, rgn, font})
        EXPECT_TRUE(DeleteObject(o));
    EXPECT_FALSE(DeleteObject(pen));                     // already gone
    EXPECT_TRUE(DeleteObject(GetStockObject(DC_BRUSH))); // stock: kept, not counted
    EXPECT_EQ(GdiLiveObjectCount(), before);
    // A deleted handle cannot be selected, and the call answers null.
    EXPECT_EQ(SelectObject(dc, pen), nullptr);
    // The context from Open is already part of this number, so only the extra one changes it.
    const int open = GdiOpenDCCount();
    HDC extra = GetDC(canvas);
    EXPECT_EQ(GdiOpenDCCount(), open + 1);
    ReleaseDC(canvas, extra);
    EXPECT_EQ(GdiOpenDCCount(), open);
}

TEST_F(Gdi, AClassOwnDCKeepsItsStateAcrossReleases) {
    WNDCLASSW wc{};
    // CS_OWNDC gives each window of the class one context of its own, so a later GetDC returns the
    // same handle with its settings intact.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"OwnDC";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND w = Make(nullptr, 0, 0, 4, 4, 0, u"OwnDC");
    HDC a = GetDC(w);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    SelectObject(a, pen);
    SetTextColor(a, kBlue);
    ReleaseDC(w, a);
    HDC b = GetDC(w);
    EXPECT_EQ(a, b);
    EXPECT_EQ(GetTextColor(b), kBlue);
    // Getting the red pen back proves it stayed selected across the release, and the swap frees it
    // for the DeleteObject below.
    EXPECT_EQ(SelectObject(b, GetStockObject(BLACK_PEN)), pen);
    ReleaseDC(w, b);
    EXPECT_TRUE(DeleteObject(pen));
    // A common context starts from the defaults every time.
    HDC c = GetDC(canvas = Make(nullptr, 0, 0, 4, 4));
    EXPECT_EQ(GetTextColor(c), 0u);
    EXPECT_EQ(GetBkColor(c), kWhite);
    EXPECT_EQ(GetBkMode(c), OPAQUE);
    ReleaseDC(canvas, c);
    // The window goes first, because a class cannot be unregistered while a window of it exists.
    DestroyWindow(w);
    UnregisterClassW(u"OwnDC", nullptr);
}

TEST_F(Gdi, ReadingBackOutsideOrUndrawnAnswersInvalid) {
    // Open is avoided here because its white fill would draw every pixel.
    canvas = Make(nullptr, 0, 0, 4, 4);
    EXPECT_EQ(WindowPixel(canvas, 1, 1), CLR_INVALID); // never drawn
    dc = GetDC(canvas);
    EXPECT_EQ(SetPixel(dc, 1, 1, kRed), kRed);
    EXPECT_EQ(GetPixel(dc, 1, 1), kRed);
    // In a window 4 pixels wide the last column is 3, so x = 4 is the first one outside.
    EXPECT_EQ(GetPixel(dc, 4, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(dc, -1, 0, kRed), CLR_INVALID);
    // Drawing far outside the client area is clipped, and ends.
    MoveToEx(dc, -2000000000, -5, nullptr);
    // The span of 4,000,000,000 pixels does not fit in a signed 32-bit integer, and stepping
    // through it pixel by pixel would take very long.
    EXPECT_TRUE(LineTo(dc, 2000000000, 3));
}

TEST_F(Gdi, TextLandsInsideItsCellOverTheBackground) {
    ASSERT_EQ(win32::FontError(), "");
    Open(80, 24);
    const COLORREF green = RGB(0, 255, 0);
    SetBkColor(dc, green);
    SIZE ext{};
    // The length -1 means the whole null-terminated string; TextOutW below is given its 8
    // characters explicitly.
    ASSERT_TRUE(GetTextExtentPoint32W(dc, u"Base ID:", -1, &ext));
    EXPECT_GT(ext.cx, 30);
    EXPECT_LT(ext.cx, 60);
    EXPECT_GE(ext.cy, 11);
    EXPECT_LE(ext.cy, 16);
    ASSERT_TRUE(TextOutW(dc, 5, 4, u"Base ID:", 8));
    // The starting values lie outside the 80 columns on either side, so the first ink pixel
    // replaces both.
    int dark = 0, inkLeft = 99, inkRight = -1;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x) {
            COLORREF c = WindowPixel(canvas, x, y);
            bool inCell = x >= 5 && x < 5 + ext.cx && y >= 4 && y < 4 + ext.cy;
            // The opaque background may fill the cell and nothing else, so every pixel around it
            // must still be white.
            if (!inCell) {
                EXPECT_EQ(c, kWhite) << x << "," << y;
                continue;
            }
            if (c != green) {
                // Ink mixes black over green: no red or blue appears.
                EXPECT_EQ(GetRValue(c), 0);
                EXPECT_EQ(GetBValue(c), 0);
                // Blended glyph edges keep more green; only pixels that are mostly ink count as
                // dark.
                if (GetGValue(c) < 100) ++dark;
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
        }
    EXPECT_GT(dark, 30);
    // The text starts at column 5, so ink has to begin within the first three columns of the cell
    // and reach its last six.
    EXPECT_LE(inkLeft, 7);
    EXPECT_GE(inkRight, 5 + ext.cx - 6);
    // In TRANSPARENT mode only the glyphs change pixels; wider letters are wider.
    SetBkMode(dc, TRANSPARENT);
    RECT all{0, 0, 80, 24};
    // Repainting removes the green cell left by the opaque text. The background colour itself is
    // still set to green.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    TextOutW(dc, 0, 0, u"i", 1);
    EXPECT_EQ(WindowPixel(canvas, 4, 0), kWhite);
    SIZE w1{}, w2{};
    GetTextExtentPoint32W(dc, u"iiii", 4, &w1);
    GetTextExtentPoint32W(dc, u"WWWW", 4, &w2);
    // Both strings have four letters, so the difference comes from the letter widths alone.
    EXPECT_GT(w2.cx, 2 * w1.cx);
}

} // namespace
