// Shapes in scene chunks: a round trip keeps every line, point, flag and aux value;
// damage of every kind loads as an error with the shape empty.
#include "platform/mesh/PolyShape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "platform/base/ChunkStream.h"

namespace {

// Mixes a closed line with extra point values, an empty line and an open line of five points, so a
// loader that loses or shifts one of them fails the comparison.
PolyShape Sample() {
    PolyShape s;
    PolyLine a;
    a.Append(PolyPt(Point3(0.0f, 0.0f, 1.0f), 3, 4, -5));
    a.Append(PolyPt(Point3(1.5f, -2.0f, 0.0f)));
    a.Close();
    s.Append(a);
    s.Append(PolyLine()); // an empty line
    PolyLine b;
    for (int i = 0; i < 5; ++i)
        b.Append(PolyPt(Point3(float(i), float(i * i), 0.25f)));
    s.Append(b);
    return s;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value.
std::vector<BYTE> Saved(const PolyShape& s) {
    ChunkSaveStream out;
    EXPECT_EQ(s.Save(&out), IO_OK);
    return out.Data();
}

TEST(PolyShape, SaveLoadRoundTrip) {
    const PolyShape s = Sample();
    ChunkLoadStream in(Saved(s));
    PolyShape back;
    back.Append(PolyLine()); // replaced
    ASSERT_EQ(back.Load(&in), IO_OK);
    EXPECT_EQ(back, s);
    EXPECT_EQ(back.numLines, 3);
    EXPECT_EQ(back.lines[2].numPts, 5);
    EXPECT_TRUE(back.lines[0].IsClosed());
}

TEST(PolyShape, DamageLoadsAsAnErrorAndAnEmptyShape) {
    const std::vector<BYTE> good = Saved(Sample());
    // Offsets into the saved bytes: a 6-byte chunk header, the line count at 6, 8 bytes that open
    // the first line, then its points at 18.
    const size_t lineCount = 6, firstPoints = lineCount + 4 + 8, firstX = firstPoints + 0;
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
    };
    std::vector<Case> cases;
    // 0 and 5 end before the header is complete, 9 falls inside the line count, and the last cut
    // loses a single byte.
    for (size_t cut : {size_t(0), size_t(5), size_t(9), good.size() / 2, good.size() - 1}) {
        std::vector<BYTE> b(good.begin(), good.begin() + cut);
        if (b.size() >= 6) {
            // The length leaves out the header: a cut at 9 stores 3. With the old length the
            // chunk's own bounds would already be wrong, and the content would not be what is
            // tested.
            const ULONG len = static_cast<ULONG>(b.size() - 6);
            std::memcpy(&b[2], &len, 4); // a consistent header over cut content
        }
        cases.push_back({"cut", b});
    }
    std::vector<BYTE> huge = good;
    const ULONG big = 0x7FFFFFFF;
    std::memcpy(&huge[lineCount], &big, 4);
    cases.push_back({"huge line count", huge});
    std::vector<BYTE> hugePts = good;
    // The point count is the second half of the 8 bytes that open the first line, at offset 14.
    std::memcpy(&hugePts[lineCount + 4 + 4], &big, 4);
    cases.push_back({"huge point count", hugePts});
    std::vector<BYTE> nan = good;
    const float n = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(&nan[firstX], &n, 4);
    cases.push_back({"NaN point", nan});
    std::vector<BYTE> twice = good;
    // Both chunks are intact; only the repetition is wrong.
    twice.insert(twice.end(), good.begin(), good.end());
    cases.push_back({"chunk twice", twice});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.bytes.size()));
        ChunkLoadStream in(c.bytes);
        // Starts filled, so zero lines afterwards shows that a failed Load empties the shape.
        PolyShape back = Sample();
        EXPECT_EQ(back.Load(&in), IO_ERROR);
        EXPECT_EQ(back.numLines, 0);
    }
}

} // namespace
