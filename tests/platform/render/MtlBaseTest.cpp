// The material base's data in scene files, with the standard coordinates generator
// and output filter that carry it: round trips, damaged chunks refused without a
// change, clones, defaults and the filter's arithmetic.
#include "platform/render/MtlBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/base/ChunkStream.h"
#include "platform/geom/BitArray.h"
#include "platform/render/TextureOutput.h"
#include "platform/render/UVGen.h"

namespace {

// EXPECT_EQ is used because a fatal ASSERT cannot stand in a function that returns a value; a
// failed save is reported and the bytes written so far are returned.
std::vector<BYTE> Saved(MtlBase& m) {
    ChunkSaveStream s;
    EXPECT_EQ(m.Save(&s), IO_OK);
    return s.Data();
}

// A chunk stream of one chunk holding `content`.
std::vector<BYTE> Chunk(USHORT id, const std::vector<BYTE>& content) {
    // The content is written unchecked, which lets the tests build chunks whose header is right
    // and whose content is not.
    ChunkSaveStream s;
    s.BeginChunk(id);
    s.Write(content.data(), static_cast<ULONG>(content.size()), nullptr);
    s.EndChunk();
    return s.Data();
}

TEST(MtlBase, BaseDataRoundTripsAndNamesTheButtonCaption) {
    StdUVGen a;
    a.SetName(u"Map #3");
    a.SetGBufID(7);
    // A named map shows its name with the class name in brackets; without a name the class name
    // stands alone.
    EXPECT_EQ(a.GetFullName(), u"Map #3 (UVGen)");
    StdUVGen b;
    EXPECT_EQ(b.GetFullName(), u"UVGen");
    ChunkLoadStream l(Saved(a));
    ASSERT_EQ(b.Load(&l), IO_OK);
    EXPECT_EQ(b.GetName(), u"Map #3");
    EXPECT_EQ(b.GetGBufID(), 7u);
    MtlBase c;
    // Assigning to a MtlBase object copies the base part of the generator, so only the name and
    // the G-buffer id can arrive.
    c = a; // the base data alone
    EXPECT_EQ(c.GetName(), u"Map #3");
    EXPECT_EQ(c.GetGBufID(), 7u);
}

TEST(MtlBase, DamagedBaseChunksLoadNothing) {
    // Names are stored in 16-bit units, so three bytes cannot be a name, and the id takes exactly
    // four bytes. In the raw streams a header is a two-byte id and a four-byte length, low byte
    // first: one claims 50 in a stream of eight bytes, the other stops after three header bytes.
    const struct {
        const char* what;
        std::vector<BYTE> data;
    } cases[] = {
        {"odd name length", Chunk(kMtlNameChunk, {'a', 0, 'b'})},
        {"short G-buffer id", Chunk(kMtlGBufChunk, {1, 0})},
        {"long G-buffer id", Chunk(kMtlGBufChunk, {1, 0, 0, 0, 0})},
        {"header past the end", {0x00, 0x10, 50, 0, 0, 0, 'a', 0}},
        {"partial header", {0x00, 0x10, 2}},
    };
    // The object holds values before the load, so a load that changed something before failing
    // would show.
    for (const auto& c : cases) {
        MtlBase m;
        m.SetName(u"kept");
        m.SetGBufID(3);
        ChunkLoadStream l(c.data);
        EXPECT_EQ(m.Load(&l), IO_ERROR) << c.what;
        EXPECT_EQ(m.GetName(), u"kept") << c.what;
        EXPECT_EQ(m.GetGBufID(), 3u) << c.what;
    }
    MtlBase m;
    EXPECT_EQ(m.Save(nullptr), IO_ERROR);
    EXPECT_EQ(m.Load(nullptr), IO_ERROR);
}

TEST(MtlBase, SaveAnswersTheFirstRefusedWrite) {
    StdTexoutGen t;
    t.SetName(u"out");
    // With k = 0 the first write is refused, with k = 2 the third. Balanced checks that chunks
    // already begun are closed on the failing path as well.
    for (int k = 0; k < 3; ++k) {
        ChunkSaveStream s;
        s.FailAfterWrites(k);
        EXPECT_EQ(t.Save(&s), IO_ERROR) << k;
        EXPECT_TRUE(s.Balanced()) << k;
    }
}

TEST(StdUVGen, DefaultsSettingsCloneAndStorage) {
    StdUVGen g;
    EXPECT_EQ(g.GetTextureTiling(), U_WRAP | V_WRAP);
    EXPECT_EQ(g.GetMapChannel(), 1);
    EXPECT_EQ(g.GetUVWSource(), 0);
    Matrix3 tm;
    g.GetUVTransform(tm);
    // The default transform is the identity.
    EXPECT_EQ(Point3(0.25f, 0.75f, 0.0f) * tm, Point3(0.25f, 0.75f, 0.0f));
    BitArray req, bump;
    g.SetMapChannel(3);
    g.MappingsRequired(0, req, bump);
    // Channel numbers index the bit array directly, so asking for channel 3 grows it to four bits.
    EXPECT_EQ(req.GetSize(), 4);
    EXPECT_TRUE(req[3]);

    g.SetTextureTiling(U_MIRROR | V_WRAP);
    g.SetTiling(2.0f, 3.0f);
    g.SetOffset(0.5f, 0.0f);
    RemapDir* remap = NewRemapDir();
    auto* c = static_cast<StdUVGen*>(g.Clone(*remap));
    // The remap directory is needed only during the cloning and is freed through DeleteThis, as is
    // the clone further down; g and loaded live on the stack.
    remap->DeleteThis();
    StdUVGen loaded;
    ChunkLoadStream l(Saved(g));
    ASSERT_EQ(loaded.Load(&l), IO_OK);
    Matrix3 a, b, d;
    g.GetUVTransform(a);
    c->GetUVTransform(b);
    loaded.GetUVTransform(d);
    for (StdUVGen* x : {c, &loaded}) {
        EXPECT_EQ(x->GetTextureTiling(), U_MIRROR | V_WRAP);
        EXPECT_EQ(x->GetMapChannel(), 3);
    }
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, d);
    c->DeleteThis();
    g.Reset();
    EXPECT_EQ(g.GetMapChannel(), 1);
    EXPECT_EQ(g.GetTextureTiling(), U_WRAP | V_WRAP);
}

TEST(StdTexoutGen, FiltersByLevelAndInversionAndRefusesBadData) {
    StdTexoutGen t;
    // The blue value above 1 shows that the default filter does not clamp either.
    const AColor c(0.2f, 0.4f, 1.5f, 0.25f);
    EXPECT_EQ(t.Filter(c), c); // the default changes nothing
    t.SetOutputLevel(0, 2.0f);
    // A NaN level is ignored, and the 2.0 set before it stays.
    t.SetOutputLevel(0, NAN);
    EXPECT_EQ(t.GetOutputLevel(0), 2.0f);
    t.SetInvert(TRUE);
    // The inversion comes before the level: (1 - 0.25) * 2 = 1.5, (1 - 0.5) * 2 = 1 and (1 - 1) *
    // 2 = 0. Alpha passes through unchanged.
    EXPECT_EQ(t.Filter(AColor(0.25f, 0.5f, 1.0f, 0.5f)), AColor(1.5f, 1.0f, 0.0f, 0.5f));
    EXPECT_EQ(t.Filter(0.25f), 1.5f);
    // A Point3 is scaled by the level but not inverted, so (1, 0, 0) becomes (2, 0, 0).
    EXPECT_EQ(t.Filter(Point3(1, 0, 0)), Point3(2, 0, 0));

    StdTexoutGen loaded;
    ChunkLoadStream l(Saved(t));
    ASSERT_EQ(loaded.Load(&l), IO_OK);
    EXPECT_EQ(loaded.GetOutputLevel(0), 2.0f);
    EXPECT_TRUE(loaded.GetInvert());

    // A settings chunk with a NaN level, and one of the wrong length.
    const float nan = NAN;
    // Eight bytes, so that the NaN in the first four is the reason for the refusal and not the
    // length.
    std::vector<BYTE> bad(8, 0);
    std::memcpy(bad.data(), &nan, 4);
    for (const std::vector<BYTE>& data : {Chunk(0x2100, bad), Chunk(0x2100, {1, 2, 3})}) {
        StdTexoutGen m;
        ChunkLoadStream s(data);
        EXPECT_EQ(m.Load(&s), IO_ERROR);
        EXPECT_EQ(m.GetOutputLevel(0), 1.0f);
    }
    t.Reset();
    EXPECT_EQ(t.Filter(c), c);
}

} // namespace
