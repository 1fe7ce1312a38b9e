// The gradient ramp: shapes, the default ramp's values, one marker, transparency,
// marker maps, the marker operations and their orders, the invariants kept at every
// write (positions, stable merge), the empty ramp, the loop evaluation against a
// plain recursive one, and snapshots read by render threads while the ramp changes.
#include "texmap/GradientRamp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

#include "TexmapFixtures.h"

namespace {

using texmaptest::ConstantMap;

// Exercises the ramp from its marker list to the evaluated colour. Edits leave the list clamped,
// sorted and merged, while a direct write through MutableMarker is followed by SortAndMerge before
// the ramp is evaluated. ColorAt and PerturbAt blend the markers around a position with a base,
// the ramp's own value just before the segment. PlainColorAt gives slightly different values near
// markers, so the two are checked separately. The last tests hold older marker lists through
// snapshots and views while the ramp is edited.
const AColor kClear(0.0f, 0.0f, 0.0f, 0.0f);

AColor Grey(float v) {
    return AColor(v, v, v, 1.0f);
}

// Compares channel by channel within a tolerance, because blended values carry rounding; tests
// that need exact equality compare the colours directly.
void ExpectColor(const AColor& got, const AColor& want, float tol = 1e-6f) {
    EXPECT_NEAR(got.r, want.r, tol);
    EXPECT_NEAR(got.g, want.g, tol);
    EXPECT_NEAR(got.b, want.b, tol);
    EXPECT_NEAR(got.a, want.a, tol);
}

// A constructed ramp has no markers. Reset fills in the grey markers at 0, 0.5 and 1 and selects
// the first.
GradientRamp DefaultRamp() {
    GradientRamp r;
    r.Reset();
    return r;
}

// The floats are returned untouched, so callers compare them exactly: a kept marker must hold its
// clamped position to the last bit.
std::vector<float> Positions(const GradientRamp& r) {
    std::vector<float> p;
    for (const RampMarker& m : r.Markers())
        p.push_back(m.position);
    return p;
}

// The expected values fall as x rises: linear gives 1 - 0.25 = 0.75 and gamma 1 - sqrt(0.25) =
// 0.5. The exponential at 1 would be 1 - 1.0524, below 0, and is held at 0. Shape 7 has no curve
// of its own here and gives the linear value.
TEST(RampShape, ValuesClampedIntoZeroOne) {
    struct Case {
        int shape;
        float x, want;
    } cases[] = {
        {RampLinear, 0.25f, 0.75f},
        {RampGamma, 0.25f, 0.5f},
        {RampExponential, 0.5f, 0.76518f},
        {RampExponential, 0.0f, 0.94760f},
        {RampExponential, 1.0f, 0.0f},
        {RampSolid, 0.3f, 0.0f},
        {RampNo, 0.3f, 1.0f},
        {7, 0.25f, 0.75f},
        {RampLinear, -0.5f, 1.0f},
        {RampLinear, 1.5f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(RampShapeValue(c.x, c.shape), c.want, 2e-5f)
            << "shape " << c.shape << " x " << c.x;
    EXPECT_NEAR(ExponentialShape(0.0f), 0.05240f, 1e-5f);
    EXPECT_NEAR(ExponentialShape(1.0f), 1.05240f, 1e-5f);
}

// At 0.75 the blend is halfway from the base, the ramp at 0.49, to the end marker: 0.49 + 0.5 *
// 0.51 = 0.745. At 0.5 exactly, ColorAt returns the marker's own colour instead of blending.
TEST(GradientRamp, DefaultRampValues) {
    GradientRamp r = DefaultRamp();
    ShadeContext sc;
    struct Case {
        float t, want;
    } colorCases[] = {{0.0f, 0.0f}, {0.00005f, 0.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f},
                      {0.5f, 0.5f}, {0.75f, 0.745f},  {1.0f, 1.0f},  {1.5f, 1.0f}};
    for (const Case& c : colorCases) {
        SCOPED_TRACE(c.t);
        ExpectColor(r.ColorAt(c.t, sc), Grey(c.want));
    }
    // PlainColorAt does not stop at the marker: 0.5 opens the following segment at u = 0, which
    // shows the base, 0.49. Nor does it snap tiny positions to 0 as ColorAt does.
    ExpectColor(r.PlainColorAt(0.5f), Grey(0.49f));
    ExpectColor(r.PlainColorAt(0.00005f), Grey(0.00005f));
    // Perturbation from the plain colours: dir * m + (0, 0, m), blended as colours.
    const Point3 p = r.PerturbAt(0.25f, sc, Point3(1.0f, 0.0f, 0.0f));
    // Marker 1 alone gives (0.5, 0, 0.5) and marker 0 gives zero; 0.25 lies halfway between them.
    EXPECT_NEAR(p.x, 0.25f, 1e-6f);
    EXPECT_NEAR(p.y, 0.0f, 1e-6f);
    EXPECT_NEAR(p.z, 0.25f, 1e-6f);

    const RampMarkers& m = r.Markers();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].flags, MarkerSelected);
    EXPECT_EQ(m[1].flags, 0u);
    EXPECT_EQ(r.markerSize, 8);
    EXPECT_EQ(m[2].activeColor, AColor(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(m[2].inactiveColor, AColor(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(m[1].colorMapOn, 1);
    EXPECT_EQ(m[1].transparencyMapOn, 1);
}

TEST(GradientRamp, OneMarkerAndSeeThroughMarker) {
    GradientRamp one;
    one.ReplaceMarkers({RampMarker(0.3f, AColor(0.1f, 0.2f, 0.3f, 0.4f), kClear, 1, 1, 0, 0)});
    ShadeContext sc;
    // With a single marker there is nothing to blend, so its colour, alpha included, holds on both
    // sides of it and outside [0, 1].
    for (float t : {-1.0f, 0.0f, 0.3f, 0.7f, 1.0f, 2.0f}) {
        ExpectColor(one.ColorAt(t, sc), AColor(0.1f, 0.2f, 0.3f, 0.4f));
        ExpectColor(one.PlainColorAt(t), AColor(0.1f, 0.2f, 0.3f, 0.4f));
    }

    // Marker 2 fully see-through: inside its incoming segment the ramp is the base
    // (the ramp at 0.49), at its position its own colour.
    GradientRamp r = DefaultRamp();
    // The see-through amount is the mean of red, green and blue, here 1; the alpha of 0.3 has no
    // part in it.
    r.MutableMarker(2)->transparencyColor = AColor(1.0f, 1.0f, 1.0f, 0.3f);
    r.SortAndMerge();
    for (float t : {0.55f, 0.75f, 0.99f})
        ExpectColor(r.ColorAt(t, sc), Grey(0.49f));
    // 0.99995 is within 0.0001 of the marker at 1, so the marker's own colour is returned before
    // any blending.
    ExpectColor(r.ColorAt(0.99995f, sc), Grey(1.0f));
}

TEST(RampMarker, MapsUsedWhenOnAndPresent) {
    ConstantMap colorMap(AColor(0.9f, 0.6f, 0.3f, 1.0f), Point3(0.0f, 2.0f, 0.0f));
    ConstantMap trMap(AColor(0.3f, 0.3f, 0.6f, 1.0f), Point3(0.0f, 0.0f, 0.0f));
    ShadeContext sc;
    const Point3 dir(1.0f, 0.0f, 0.0f);
    // A map counts only when its switch is on and its pointer is set; the second and third cases
    // each lack one of these. Without the maps, the grey of 0.5 gives the perturbation dir * 0.5 +
    // (0, 0, 0.5). The mapped transparency of 0.6 is 1 minus the map's mean, (0.3 + 0.3 + 0.6) / 3
    // = 0.4.
    struct Case {
        BYTE colorOn, trOn;
        bool maps;
        AColor color;
        float transparency;
        Point3 perturb;
    } cases[] = {
        {1, 1, true, AColor(0.9f, 0.6f, 0.3f, 1.0f), 0.6f, Point3(0.0f, 2.0f, 0.0f)},
        {0, 0, true, Grey(0.5f), 1.0f, Point3(0.5f, 0.0f, 0.5f)},
        {1, 1, false, Grey(0.5f), 1.0f, Point3(0.5f, 0.0f, 0.5f)},
    };
    for (const Case& c : cases) {
        RampMarker m(0.5f, Grey(0.5f), kClear, c.colorOn, c.trOn, 0, 0);
        if (c.maps) {
            m.colorMap = &colorMap;
            m.transparencyMap = &trMap;
        }
        ExpectColor(m.Color(sc), c.color);
        EXPECT_NEAR(m.Transparency(sc), c.transparency, 1e-6f);
        const Point3 p = m.Perturb(sc, dir);
        EXPECT_NEAR(p.x, c.perturb.x, 1e-6f);
        EXPECT_NEAR(p.y, c.perturb.y, 1e-6f);
        EXPECT_NEAR(p.z, c.perturb.z, 1e-6f);
    }
}

TEST(GradientRamp, FindSelectAndDelete) {
    GradientRamp r;
    r.ReplaceMarkers({RampMarker(0.0f, Grey(0), kClear, 1, 1, 0, 0),
                      RampMarker(0.1f, Grey(0.1f), kClear, 1, 1, 0, 0),
                      RampMarker(0.12f, Grey(0.12f), kClear, 1, 1, 0, 0),
                      RampMarker(0.9f, Grey(0.9f), kClear, 1, 1, 0, 0)});
    EXPECT_EQ(r.IndexOf(r.FindMarker(0.11f, 0.05f)), 2); // the later of two within the tolerance
    EXPECT_EQ(r.FindMarker(0.5f, 0.05f), nullptr);
    r.MutableMarker(3)->flags = MarkerDragging;
    EXPECT_EQ(r.IndexOf(r.FindMarker(0.11f, 0.05f)), 3); // dragging wins, whatever its distance
    // Clears the dragging flag as well as the selected one.
    r.ClearSelection();
    EXPECT_EQ(r.FirstWithFlags(MarkerSelected | MarkerDragging), nullptr);

    // Out-of-range indices differ by side: a negative one selects marker 0, one past the end
    // leaves nothing selected.
    r.SelectMarker(-3);
    EXPECT_EQ(r.Markers()[0].flags, MarkerSelected);
    r.SelectMarker(9);
    EXPECT_EQ(r.FirstWithFlags(MarkerSelected), nullptr);
    // This query also writes: when no marker has the flag, it sets it on marker 0.
    EXPECT_EQ(r.SelectedIndex(MarkerSelected), 0); // none selected: marker 0 becomes selected
    EXPECT_EQ(r.Markers()[0].flags, MarkerSelected);
    // Applies to the whole list. Marker 2 is checked because it is not selected, so its flags are
    // the dragging bit alone.
    r.SetFlags(MarkerDragging, true);
    EXPECT_EQ(r.Markers()[2].flags, MarkerDragging);
    r.SetFlags(MarkerDragging, false);
    r.SetDisplayColors(Grey(0.2f), Grey(0.3f));
    EXPECT_EQ(r.Markers()[3].activeColor, Grey(0.2f));
    EXPECT_EQ(r.Markers()[3].inactiveColor, Grey(0.3f));

    r.DeleteMarkerAt(0.0f, 0.01f); // marker 0 of four: the new marker 0 is selected
    EXPECT_EQ(Positions(r), (std::vector<float>{0.1f, 0.12f, 0.9f}));
    EXPECT_EQ(r.SelectedIndex(MarkerSelected), 0);
    r.DeleteMarkerAt(0.5f, 0.01f); // nothing near enough
    EXPECT_EQ(r.MarkerCount(), 3);
    // Deleting index 2 moves the selection to the marker before it, index 1.
    r.DeleteMarkerAt(0.9f, 0.01f);
    EXPECT_EQ(r.IndexOf(r.FirstWithFlags(MarkerSelected)), 1);
    // A ramp of two markers refuses deletion, even with a marker exactly at the position.
    r.DeleteMarkerAt(0.1f, 0.01f); // two left: nothing changes
    EXPECT_EQ(Positions(r), (std::vector<float>{0.1f, 0.12f}));
}

// Of two markers closer than 0.0001 the first in sorted order stays. An insert at 0.50005 sorts
// after 0.5 and is lost, while one at 0.49995 sorts before it and erases it. 1.7 is clamped to
// 1.0, where the marker already there comes first and stays.
TEST(GradientRamp, InsertAndDuplicateMerge) {
    struct Case {
        const char* name;
        float position;
        std::vector<float> positions;
        float foundAt;
        bool newKept;
    } cases[] = {
        {"between", 0.25f, {0.0f, 0.25f, 0.5f, 1.0f}, 0.25f, true},
        {"just above a marker", 0.50005f, {0.0f, 0.5f, 1.0f}, 0.5f, false},
        {"just below a marker", 0.49995f, {0.0f, 0.49995f, 1.0f}, 0.49995f, true},
        {"beyond the end", 1.7f, {0.0f, 0.5f, 1.0f}, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GradientRamp r = DefaultRamp();
        // Gives marker 0 a distinctive display colour, to show that an inserted marker takes its
        // own from there.
        r.MutableMarker(0)->activeColor = Grey(0.7f);
        // When the new marker is merged away, the result points to the marker that survived at
        // that place, so it can be a marker of another colour.
        RampMarker* m = r.InsertMarker(c.position, AColor(1.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(Positions(r), c.positions);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->position, c.foundAt);
        EXPECT_EQ(m->color == AColor(1.0f, 0.0f, 0.0f, 1.0f), c.newKept);
        if (c.newKept) {
            EXPECT_EQ(m->flags, 0u);
            EXPECT_EQ(m->activeColor, Grey(0.7f));
            EXPECT_EQ(m->transparencyColor, kClear);
        }
    }

    GradientRamp r = DefaultRamp();
    ConstantMap map(Grey(0.3f), Point3(0, 0, 0));
    r.MutableMarker(1)->colorMap = &map;
    r.SelectMarker(1);
    RampMarker* copy = r.DuplicateSelected(0.75f);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(r.IndexOf(copy), 2);
    EXPECT_EQ(copy->colorMap, &map); // the copy shares the maps
    EXPECT_EQ(copy->flags, 0u);
    EXPECT_EQ(copy->color, Grey(0.5f));

    // Without a selected marker nothing happens.
    r.ClearSelection();
    // Null here means that no copy was made; the count stays at the four left by the first
    // duplicate.
    EXPECT_EQ(r.DuplicateSelected(0.3f), nullptr);
    EXPECT_EQ(r.MarkerCount(), 4);
}

TEST(GradientRamp, SortIsStableAndMergeMeasuresFromTheKeptMarker) {
    const AColor red(1.0f, 0.0f, 0.0f, 1.0f), blue(0.0f, 0.0f, 1.0f, 1.0f);
    GradientRamp r;
    // Sorted, this is red 0.3, blue 0.3, red 0.6, and the merge drops the blue one. The next list
    // swaps the two colours, to show that list order decides and not the colour.
    r.ReplaceMarkers({RampMarker(0.6f, red, kClear, 1, 1, 0, 0),
                      RampMarker(0.3f, red, kClear, 1, 1, 0, 0),
                      RampMarker(0.3f, blue, kClear, 1, 1, 0, 0)});
    ASSERT_EQ(Positions(r), (std::vector<float>{0.3f, 0.6f}));
    EXPECT_EQ(r.Markers()[0].color, red); // of equal positions the earlier stays
    r.ReplaceMarkers(
        {RampMarker(0.3f, blue, kClear, 1, 1, 0, 0), RampMarker(0.3f, red, kClear, 1, 1, 0, 0)});
    EXPECT_EQ(r.Markers()[0].color, blue);

    // 0.00005 merges into the marker at 0. 0.00012 is then measured from 0 and stays; measured
    // from the erased marker it would be only 0.00007 away and would vanish.
    r.ReplaceMarkers({RampMarker(0.00012f, red, kClear, 1, 1, 0, 0),
                      RampMarker(0.00005f, red, kClear, 1, 1, 0, 0),
                      RampMarker(0.0f, red, kClear, 1, 1, 0, 0)});
    EXPECT_EQ(Positions(r), (std::vector<float>{0.0f, 0.00012f}));
}

// Regression: markers at -0.5 and 0.5 made the evaluation recurse for ever; every
// write now keeps positions in [0, 1].
TEST(GradientRamp, PositionsStayInZeroOneAtEveryWrite) {
    GradientRamp r;
    r.ReplaceMarkers({RampMarker(-0.5f, Grey(0.2f), kClear, 1, 1, 0, 0),
                      RampMarker(0.5f, Grey(0.8f), kClear, 1, 1, 0, 0),
                      RampMarker(NAN, Grey(0.9f), kClear, 1, 1, 0, 0)});
    EXPECT_EQ(Positions(r), (std::vector<float>{0.0f, 0.5f})); // NaN became 0 and merged
    ShadeContext sc;
    const AColor c = r.ColorAt(0.3f, sc);
    EXPECT_TRUE(std::isfinite(c.r));

    // -3 is clamped to 0, where it meets marker 0 and is merged away.
    r.MutableMarker(1)->position = -3.0f; // a direct write, then the publishing sort
    r.SortAndMerge();
    EXPECT_EQ(Positions(r), (std::vector<float>{0.0f}));

    GradientRamp d = DefaultRamp();
    RampMarker* moved = d.MoveMarker(1, 1.7f); // onto marker 2: the earlier (moved) one stays
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->color, Grey(0.5f));
    EXPECT_EQ(Positions(d), (std::vector<float>{0.0f, 1.0f}));
    d = DefaultRamp();
    // Null is how the caller learns that the merge erased the marker it was moving.
    moved = d.MoveMarker(2, -0.4f); // past marker 0 at 0: marker 0 stays, 2 erased
    EXPECT_EQ(moved, nullptr);
    d = DefaultRamp();
    // The marker's index changes from 0 to 1 and its selected flag travels with it, so callers
    // must use the returned pointer, not the old index.
    moved = d.MoveMarker(0, 0.8f); // passes marker 1
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(d.IndexOf(moved), 1);
    EXPECT_EQ(moved->flags, MarkerSelected);
    EXPECT_EQ(Positions(d), (std::vector<float>{0.5f, 0.8f, 1.0f}));
    EXPECT_EQ(d.MoveMarker(7, 0.1f), nullptr);
    EXPECT_FLOAT_EQ(ClampRampPosition(NAN), 0.0f);
}

TEST(GradientRamp, EmptyRampIsTransparentBlackAndZero) {
    GradientRamp r;
    ShadeContext sc;
    ExpectColor(r.ColorAt(0.5f, sc), kClear);
    ExpectColor(r.PlainColorAt(0.5f), kClear);
    EXPECT_EQ(r.PerturbAt(0.5f, sc, Point3(1, 0, 0)), Point3(0, 0, 0));
    EXPECT_EQ(r.FindMarker(0.0f, 1.0f), nullptr);
    // The first insert has no marker 0 to take display colours from, so the defaults apply.
    EXPECT_EQ(r.InsertMarker(0.4f, Grey(0.4f))->position, 0.4f); // default display colours
    EXPECT_EQ(r.Markers()[0].activeColor, AColor(1.0f, 0.0f, 0.0f, 0.0f));
}

// The recursive evaluation the loop replaces, for comparison.
AColor RecursiveColorAt(const RampMarkers& m, float t, ShadeContext& sc) {
    // Same bounds as the loop: above 1 becomes 1, and anything below 0.0001, negatives included,
    // becomes 0.
    if (t > 1.0f) t = 1.0f;
    if (t < 0.0001f) t = 0.0f;
    size_t i = 0;
    // The negated test matters for a NaN position: each comparison is false, so the scan runs off
    // the end and the last marker answers. The list must not be empty, because m.back() is read
    // then.
    while (i < m.size() && !(m[i].position >= t))
        ++i;
    if (i == m.size()) return m.back().Color(sc);
    if (i == 0 || std::fabs(t - m[i].position) < 0.0001f) return m[i].Color(sc);
    const RampMarker &p = m[i - 1], &c = m[i];
    // Here p.position < t <= c.position, so the divisor is above zero.
    const float u = (t - p.position) / (c.position - p.position);
    // The base is the ramp just before the previous marker. The depth is bounded only while
    // positions are at least 0: the lookup then lands on p or earlier, so the index falls with
    // each call. With p at -0.5 the lookup at -0.51 would be clamped to 0, back in the same
    // segment.
    const AColor b = RecursiveColorAt(m, p.position - 0.01f, sc);
    // The order base, previous transparency, current transparency, current colour is part of the
    // comparison, since the maps log their evaluations.
    const float trP = p.Transparency(sc), trC = c.Transparency(sc);
    const AColor cc = c.Color(sc);
    // Two linear shapes reduce this to u: for u = 0.25 it is 0.25 * 0.25 + 0.75 * 0.25 = 0.25.
    const float w = u * (1.0f - RampShapeValue(u, c.inShape)) +
                    (1.0f - u) * RampShapeValue(1.0f - u, p.outShape);
    // With both transparencies at 1, x1 and x2 equal the base and x3 and x4 the marker's colour,
    // which leaves a plain blend from base to marker by w.
    const AColor x1 = LerpColor(cc, b, trC), x2 = LerpColor(b, x1, w), x3 = LerpColor(b, cc, trP),
                 x4 = LerpColor(x3, cc, w), x5 = LerpColor(x2, x4, w);
    // Reads the stored transparency colour, not the transparency map; a mean of 1 leaves only the
    // base.
    const AColor& tc = c.transparencyColor;
    return LerpColor(b, x5, 1.0f - (tc.r + tc.g + tc.b) / 3.0f);
}

TEST(GradientRamp, LoopEvaluationMatchesTheRecursionBitForBit) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<int> log, recursiveLog;
    std::vector<std::unique_ptr<ConstantMap>> maps;
    ShadeContext sc;
    for (int trial = 0; trial < 40; ++trial) {
        // Trials give 1 to 7 markers; trial 39 gives 1 + 4 + 200 = 205 before merging.
        const int n =
            1 + trial % 7 + (trial == 39 ? 200 : 0); // one ramp deeper than the stack buffer
        RampMarkers list;
        for (int k = 0; k < n; ++k) {
            RampMarker m(unit(rng), AColor(unit(rng), unit(rng), unit(rng), unit(rng)),
                         AColor(unit(rng), unit(rng), unit(rng), 1.0f), 1, 1, int(rng() % 6),
                         int(rng() % 6));
            if (rng() % 3 == 0) {
                // Each map gets its own number from 1 up, so equal logs mean the same maps in the
                // same order. The vector outlives the trial's ramp, which holds bare pointers to
                // them.
                maps.push_back(std::make_unique<ConstantMap>(
                    AColor(unit(rng), unit(rng), unit(rng), 1.0f), Point3(unit(rng), 0.0f, 0.0f),
                    int(maps.size()) + 1, &log));
                (rng() % 2 ? m.colorMap : m.transparencyMap) = maps.back().get();
            }
            list.push_back(m);
        }
        GradientRamp r;
        r.ReplaceMarkers(list);
        for (int q = 0; q < 25; ++q) {
            // Covers -0.1 to 1.1, so both clamped ends are sampled too.
            const float t = unit(rng) * 1.2f - 0.1f;
            log.clear();
            const AColor loop = r.ColorAt(t, sc);
            const std::vector<int> loopLog = log;
            log.clear();
            // Uses the ramp's own list, because ReplaceMarkers has sorted and merged the one
            // passed in.
            const AColor rec = RecursiveColorAt(r.Markers(), t, sc);
            EXPECT_EQ(loop, rec) << "trial " << trial << " t " << t;
            EXPECT_EQ(loopLog, log) << "map evaluation order, trial " << trial;
        }
    }
}

TEST(GradientRamp, SnapshotsStayIntactWhileTheRampChanges) {
    GradientRamp r = DefaultRamp();
    RampSnapshot before = r.Snapshot();
    r.InsertMarker(0.25f, AColor(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(before->size(), 3u);
    EXPECT_EQ(r.Snapshot()->size(), 4u);
    // The copied ramp is independent: the later insert into r leaves it at four markers.
    GradientRamp copy = r;
    EXPECT_EQ(copy.Snapshot()->size(), 4u);

    // A view pins the thread's copy: a nested view of another ramp and an edit
    // leave it whole; a new view sees the edit.
    RampView view = r.View();
    EXPECT_EQ(view->size(), 4u);
    r.InsertMarker(0.75f, Grey(0.2f));
    {
        // Taken while the outer view is still held, so neither another ramp's list nor a newer
        // list of the same ramp may replace what that view shows.
        RampView nested = copy.View();
        RampView sameAgain = r.View();
        EXPECT_EQ(sameAgain->size(), 5u);
        EXPECT_EQ(nested->size(), 4u);
    }
    EXPECT_EQ(view->size(), 4u);
    EXPECT_EQ(r.View()->size(), 5u);
}

// Render threads evaluate while the user-interface thread inserts, drags and
// deletes markers: no race (ThreadSanitizer), no crash, every value finite.
TEST(GradientRamp, RenderThreadsReadSnapshotsWhileTheUserEdits) {
    GradientRamp r = DefaultRamp();
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    // k is captured by value because the loop goes on changing it while the threads start.
    for (int k = 0; k < 8; ++k)
        readers.emplace_back([&, k] {
            ShadeContext sc;
            float t = 0.01f * k;
            // Relaxed order is enough, as the flag only ends the loop and carries no data; the
            // joins order everything read afterwards.
            while (!done.load(std::memory_order_relaxed)) {
                const AColor c = r.ColorAt(t, sc);
                const Point3 p = r.PerturbAt(t, sc, Point3(0, 1, 0));
                if (!std::isfinite(c.r) || !std::isfinite(p.z)) bad.fetch_add(1);
                t += 0.0137f;
                // Wraps from just above 1.1 to just above -0.1, so readers also keep hitting both
                // clamped ends.
                if (t > 1.1f) t -= 1.2f;
            }
        });
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int step = 0; step < 3000; ++step) {
        switch (step % 3) {
        case 0:
            r.InsertMarker(unit(rng), AColor(unit(rng), 0.5f, 0.5f, 1.0f));
            break;
        case 1:
            // The count cannot be 0 here: deletion stops at two markers and a merge always keeps
            // one. Targets from -0.2 to 1.2 exercise clamping and merging at the ends.
            r.MoveMarker(int(rng() % r.MarkerCount()), unit(rng) * 1.4f - 0.2f);
            break;
        default:
            // The wide tolerance makes most deletions find a marker, which keeps the list from
            // growing without limit.
            r.DeleteMarkerAt(unit(rng), 0.2f);
            break;
        }
    }
    // Must come before the joins, which would otherwise wait for ever.
    done = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
}

} // namespace
