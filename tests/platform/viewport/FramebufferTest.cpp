// The raster: coverage and depth of triangles, steps of lines, clipping of far and
// broken coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/viewport/Framebuffer.h"

namespace {

// Small canvases are drawn on and compared with text pictures, one letter per pixel, or probed at
// single pixels. Canvas supplies a blank framebuffer, P shortens the coordinates and Dump makes
// the picture. Pixel centres lie at half coordinates, so whether a shape covers a pixel can be
// worked out by hand. Smaller depths are nearer, and the flag after the colour turns the depth
// test on.
constexpr std::uint32_t kBlack = PackRgba(0, 0, 0), kRed = PackRgba(255, 0, 0),
                        kBlue = PackRgba(0, 0, 255);
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Takes doubles so that callers can mix literals; Point3 receives them as floats.
Point3 P(double x, double y, double z) {
    return Point3(x, y, z);
}

// Rows run from y 0 downwards, each ended by a newline. A colour other than the three named ones,
// such as a blend, shows as '#'.
std::string Dump(const Framebuffer& fb) {
    std::string s;
    for (int y = 0; y < fb.Height(); ++y) {
        for (int x = 0; x < fb.Width(); ++x) {
            std::uint32_t c = fb.Pixel(x, y);
            s += c == kBlack ? '.' : c == kRed ? 'R' : c == kBlue ? 'B' : '#';
        }
        s += '\n';
    }
    return s;
}

// The expected pictures rely on Resize leaving the image black.
Framebuffer Canvas(int w, int h) {
    Framebuffer fb;
    fb.Resize(w, h);
    return fb;
}

TEST(Framebuffer, TrianglesCoverPixelCentresAndSharedEdgesOnce) {
    Framebuffer fb = Canvas(8, 6);
    // A 6 x 4 rectangle from (1, 1) split along its diagonal, in either winding.
    fb.FillTriangle(P(1, 1, 0), P(7, 1, 0), P(7, 5, 0), kRed, false, fb.Bounds());
    fb.FillTriangle(P(1, 1, 0), P(1, 5, 0), P(7, 5, 0), kBlue, false, fb.Bounds());
    EXPECT_EQ(Dump(fb), "........\n"
                        ".BRRRRR.\n"
                        ".BBRRRR.\n"
                        ".BBBBRR.\n"
                        ".BBBBBR.\n"
                        "........\n");
    // Each pixel of the rectangle is covered by exactly one of the two.
    for (int y = 1; y < 5; ++y)
        for (int x = 1; x < 7; ++x) {
            // Two canvases are needed: on a shared one the second triangle would paint over an
            // overlap and hide it.
            Framebuffer a = Canvas(8, 6), b = Canvas(8, 6);
            a.FillTriangle(P(1, 1, 0), P(7, 1, 0), P(7, 5, 0), kRed, false, a.Bounds());
            b.FillTriangle(P(1, 1, 0), P(1, 5, 0), P(7, 5, 0), kRed, false, b.Bounds());
            // A sum of 0 would be a gap along the diagonal and 2 a pixel drawn twice.
            EXPECT_EQ((a.Pixel(x, y) == kRed) + (b.Pixel(x, y) == kRed), 1) << x << "," << y;
        }
}

TEST(Framebuffer, TheNearerTriangleWinsInEitherOrderAndTiesKeepTheFirst) {
    for (bool nearFirst : {true, false}) {
        Framebuffer fb = Canvas(4, 4);
        Point3 a(0, 0, 0), b(4, 0, 0), c(0, 4, 0), d(4, 4, 0);
        // Places the same corner at another depth, so each triangle is parallel to the screen.
        auto at = [](Point3 p, float z) { return Point3(p.x, p.y, z); };
        if (nearFirst) {
            fb.FillTriangle(at(a, 1), at(b, 1), at(c, 1), kRed, true, fb.Bounds());
            fb.FillTriangle(at(a, 2), at(d, 2), at(c, 2), kBlue, true, fb.Bounds());
        } else {
            fb.FillTriangle(at(a, 2), at(d, 2), at(c, 2), kBlue, true, fb.Bounds());
            fb.FillTriangle(at(a, 1), at(b, 1), at(c, 1), kRed, true, fb.Bounds());
        }
        EXPECT_EQ(fb.Pixel(0, 1), kRed); // both cover it
        // The centre (1.5, 3.5) adds up to 5, past the red edge x + y = 4, so only the farther
        // triangle is there.
        EXPECT_EQ(fb.Pixel(1, 3), kBlue);
        EXPECT_EQ(fb.Depth(0, 1), 1.0f);
    }
    Framebuffer fb = Canvas(4, 4);
    fb.FillTriangle(P(0, 0, 1), P(4, 0, 1), P(0, 4, 1), kRed, true, fb.Bounds());
    fb.FillTriangle(P(0, 0, 1), P(4, 0, 1), P(0, 4, 1), kBlue, true, fb.Bounds());
    // At equal depth the later triangle loses, so a pixel is replaced only by something strictly
    // nearer.
    EXPECT_EQ(fb.Pixel(0, 0), kRed);
}

TEST(Framebuffer, LinesStepOnePixelAlongTheLongerAxisEndsIncluded) {
    Framebuffer fb = Canvas(8, 5);
    // x takes 7 steps and y rises 3/7 with each: at the third pixel y is 0.5 + 0.86 = 1.36, which
    // falls in row 1.
    fb.DrawLine(P(0.5f, 0.5f, 0), P(7.5f, 3.5f, 0), kRed, false, fb.Bounds());
    // With no length there is no longer axis to step along, yet one pixel is drawn.
    fb.DrawLine(P(2.2f, 4.7f, 0), P(2.2f, 4.7f, 0), kBlue, false, fb.Bounds()); // a point
    EXPECT_EQ(Dump(fb), "RR......\n"
                        "..RR....\n"
                        "....RR..\n"
                        "......RR\n"
                        "..B.....\n");
}

TEST(Framebuffer, LinesShowOnTheFacesTheyBoundAndHideBehindNearerOnes) {
    Framebuffer fb = Canvas(6, 6);
    fb.FillTriangle(P(0, 0, 10), P(6, 0, 10), P(0, 6, 10), kRed, true, fb.Bounds());
    // The line is 0.01 farther than the face and still shows, so lines get a small depth
    // tolerance. It is less than 1, as the next line at 11 is hidden.
    fb.DrawLine(P(0.5f, 1.5f, 10.01f), P(4.5f, 1.5f, 10.01f), kBlue, true, fb.Bounds()); // on it
    fb.DrawLine(P(0.5f, 2.5f, 11.0f), P(3.5f, 2.5f, 11.0f), kBlue, true, fb.Bounds()); // behind it
    EXPECT_EQ(Dump(fb),
              "RRRRR.\n"
              "BBBBB.\n"
              "RRRB..\n" // the face does not reach this pixel's centre
              "RR....\n"
              "R.....\n"
              "......\n");
}

TEST(Framebuffer, FacesDrawnAfterALineHideItAndSeeThroughFacesShowItAtHalfStrength) {
    Framebuffer fb = Canvas(3, 3);
    fb.DrawLine(P(0.5, 0.5, 11), P(2.5, 0.5, 11), kBlue, true, fb.Bounds());  // behind both faces
    fb.DrawLine(P(0.5, 1.5, 9), P(2.5, 1.5, 9), kBlue, true, fb.Bounds());    // in front
    // Without the depth test this line also stays above faces that are drawn later with the test
    // on.
    fb.DrawLine(P(0.5, 2.5, 11), P(2.5, 2.5, 11), kBlue, false, fb.Bounds()); // over everything
    fb.FillTriangle(P(0, 0, 10), P(3, 0, 10), P(0, 3, 10), kRed, true, fb.Bounds());
    // The centres of (2, 0), (1, 1) and (0, 2) lie exactly on the edge shared by the faces, x + y
    // = 3, and belong to this see-through one. That is why (2, 0) shows a blend and not plain red.
    fb.FillTriangle(P(3, 0, 10), P(3, 3, 10), P(0, 3, 10), kRed, true, fb.Bounds(), true);
    EXPECT_EQ(fb.Pixel(0, 0), kRed);                  // hidden by the opaque face
    EXPECT_EQ(fb.Pixel(2, 0), PackRgba(128, 0, 128)); // half through the see-through one
    EXPECT_EQ(fb.Pixel(1, 1), kBlue);
    EXPECT_EQ(fb.Pixel(0, 2), kBlue);
    // A face without the depth test paints over lines.
    fb.FillTriangle(P(0, 0, 50), P(3, 0, 50), P(0, 3, 50), kRed, false, fb.Bounds());
    EXPECT_EQ(fb.Pixel(0, 1), kRed);
    // The centre (2.5, 1.5) adds up to 4 and lies outside the last face, so the line survives
    // there.
    EXPECT_EQ(fb.Pixel(2, 1), kBlue);
}

TEST(Framebuffer, FarBrokenAndClippedCoordinatesDrawOnlyWhatIsInside) {
    Framebuffer fb = Canvas(5, 4);
    // A triangle far larger than the image covers all of it; a line from far away
    // draws its visible part.
    fb.FillTriangle(P(-1e9f, -1e9f, 0), P(1e9f, -1e9f, 0), P(0, 1e9f, 0), kRed, false, fb.Bounds());
    // Stepping pixel by pixel over this length would take 2e12 steps, so the line has to be
    // clipped before it is walked.
    fb.DrawLine(P(-1e12f, 1.5f, 0), P(1e12f, 1.5f, 0), kBlue, false, fb.Bounds());
    EXPECT_EQ(Dump(fb), "RRRRR\nBBBBB\nRRRRR\nRRRRR\n");
    // Not finite: nothing. Outside the clip rectangle: nothing.
    Framebuffer g = Canvas(5, 4);
    g.FillTriangle(P(kNaN, 0, 0), P(5, 0, 0), P(0, 4, 0), kRed, true, g.Bounds());
    g.DrawLine(P(0, 0, 0), P(INFINITY, 3, 0), kRed, true, g.Bounds());
    // The right and bottom of the clip rectangle are exclusive, leaving x 2 to 3 and y 1 to 2.
    // Only the centre (2.5, 1.5) is inside the triangle: 2.5 / 5 + 1.5 / 4 = 0.875, below 1. For
    // (3.5, 1.5) the sum is 1.075.
    g.FillTriangle(P(0, 0, 0), P(5, 0, 0), P(0, 4, 0), kRed, false, RECT{2, 1, 4, 3});
    g.DrawLine(P(-3, -3, 0), P(-1, -1, 0), kBlue, false, g.Bounds());
    EXPECT_EQ(Dump(g), ".....\n..R..\n.....\n.....\n");
    // A flat triangle covers nothing.
    g.FillTriangle(P(0, 0, 0), P(2, 2, 0), P(4, 4, 0), kBlue, false, g.Bounds());
    // The three corners lie on one line, so the area is zero and the picture stays as it was.
    EXPECT_EQ(Dump(g), ".....\n..R..\n.....\n.....\n");
}

TEST(Framebuffer, ClearAndImage) {
    Framebuffer fb = Canvas(3, 2);
    fb.Clear(kRed);
    RECT part{1, 0, 3, 1};
    // The rectangle covers columns 1 and 2 of row 0, as its right and bottom are exclusive.
    fb.Clear(kBlue, &part);
    EXPECT_EQ(Dump(fb), "RBB\nRRR\n");
    RgbaImage img = fb.ToImage();
    EXPECT_EQ(img.Pixel(1, 0), RGB(0, 0, 255));
    EXPECT_EQ(fb.PixelColorRef(0, 1), RGB(255, 0, 0));
    // x 3 is one past the last column and gives the invalid marker instead of a neighbouring
    // pixel.
    EXPECT_EQ(fb.PixelColorRef(3, 0), CLR_INVALID);
    // A NaN channel becomes 0, 2.0 is held at 255, and 0.5 x 255 + 0.5 gives 128.
    EXPECT_EQ(PackColor(P(kNaN, 2.0f, 0.5f)), PackRgba(0, 255, 128));
}

} // namespace
