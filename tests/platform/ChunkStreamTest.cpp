#include "platform/base/ChunkStream.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void WriteU32(ISave& s, ULONG v) {
    ULONG n = 0;
    ASSERT_EQ(s.Write(&v, 4, &n), IO_OK);
    ASSERT_EQ(n, 4u);
}

// chunk 1: "abc"; chunk 2: { chunk 3: u32 7; chunk 4: empty }
std::vector<BYTE> Nested() {
    ChunkSaveStream s;
    s.BeginChunk(1);
    s.Write("abc", 3, nullptr);
    s.EndChunk();
    s.BeginChunk(2);
    s.BeginChunk(3);
    WriteU32(s, 7);
    s.EndChunk();
    s.BeginChunk(4);
    s.EndChunk();
    s.EndChunk();
    EXPECT_TRUE(s.Balanced());
    return s.Data();
}

}  // namespace

TEST(ChunkStream, NestedChunksRoundTrip) {
    const std::vector<BYTE> bytes = Nested();
    ASSERT_EQ(bytes.size(), 6u + 3 + 6 + (6 + 4) + 6);
    EXPECT_EQ(bytes[0], 1);                      // id, little-endian
    EXPECT_EQ(bytes[2], 3);                      // length of "abc"
    EXPECT_EQ(bytes[9 + 2], 16);                 // chunk 2 holds two chunks, 10 + 6 bytes

    ChunkLoadStream l(bytes);
    EXPECT_EQ(l.PeekNextChunkID(), 1);
    ASSERT_EQ(l.OpenChunk(), IO_OK);
    EXPECT_EQ(l.CurChunkID(), 1);
    EXPECT_EQ(l.CurChunkLength(), 3u);
    char abc[3];
    ULONG n = 0;
    EXPECT_EQ(l.Read(abc, 3, &n), IO_OK);
    EXPECT_EQ(std::memcmp(abc, "abc", 3), 0);
    EXPECT_EQ(l.OpenChunk(), IO_END);            // nothing left inside chunk 1
    EXPECT_EQ(l.CloseChunk(), IO_OK);
    EXPECT_EQ(l.PeekNextChunkID(), 2);
    ASSERT_EQ(l.OpenChunk(), IO_OK);
    EXPECT_EQ(l.PeekNextChunkID(), 3);
    ASSERT_EQ(l.OpenChunk(), IO_OK);
    EXPECT_EQ(l.Depth(), 2);
    ULONG v = 0;
    EXPECT_EQ(l.Read(&v, 4, &n), IO_OK);
    EXPECT_EQ(v, 7u);
    EXPECT_EQ(l.CloseChunk(), IO_OK);
    ASSERT_EQ(l.OpenChunk(), IO_OK);
    EXPECT_EQ(l.CurChunkID(), 4);
    EXPECT_EQ(l.CurChunkLength(), 0u);
    EXPECT_EQ(l.CloseChunk(), IO_OK);
    EXPECT_EQ(l.OpenChunk(), IO_END);
    EXPECT_EQ(l.PeekNextChunkID(), 0);
    EXPECT_EQ(l.CloseChunk(), IO_OK);
    EXPECT_EQ(l.OpenChunk(), IO_END);
    EXPECT_EQ(l.CloseChunk(), IO_ERROR);         // none open
}

TEST(ChunkStream, ReadsStopAtTheChunkEndAndCloseSkipsTheRest) {
    ChunkLoadStream l(Nested());
    ASSERT_EQ(l.OpenChunk(), IO_OK);
    char buf[16] = {};
    ULONG n = 99;
    EXPECT_EQ(l.Read(buf, 16, &n), IO_ERROR);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(l.Read(buf, 1, &n), IO_ERROR);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(l.Read(buf, 0, &n), IO_OK);
    l.CloseChunk();
    // Chunk 2 opened and closed without reading: the next open finds the end.
    ASSERT_EQ(l.OpenChunk(), IO_OK);
    ASSERT_EQ(l.OpenChunk(), IO_OK);
    EXPECT_EQ(l.CloseChunk(), IO_OK);
    EXPECT_EQ(l.CloseChunk(), IO_OK);
    EXPECT_EQ(l.OpenChunk(), IO_END);
}

// Cutting the stream anywhere inside a chunk makes that chunk fail to open; nothing
// is ever read from beyond the cut.
TEST(ChunkStream, TruncatedOrOverlongChunksFailToOpen) {
    const std::vector<BYTE> bytes = Nested();
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
        ChunkLoadStream l(bytes.data(), cut);
        IOResult r = l.OpenChunk();
        const bool firstFits = cut >= 9;
        ASSERT_EQ(r, firstFits ? IO_OK : IO_ERROR) << cut;
        if (!firstFits) continue;
        l.CloseChunk();
        EXPECT_EQ(l.OpenChunk(), cut == 9 ? IO_END : IO_ERROR) << cut;
    }
    // A child whose length runs past its parent's end.
    std::vector<BYTE> bad = bytes;
    bad[9 + 6 + 2] = 200;   // chunk 3 claims 200 bytes inside chunk 2's 16
    ChunkLoadStream l(bad);
    ASSERT_EQ(l.OpenChunk(), IO_OK);
    l.CloseChunk();
    ASSERT_EQ(l.OpenChunk(), IO_OK);
    EXPECT_EQ(l.OpenChunk(), IO_ERROR);
    EXPECT_EQ(l.Depth(), 1);
}

TEST(ChunkStream, FailureSwitchTripsAfterKWrites) {
    ChunkSaveStream s;
    s.FailAfterWrites(2);
    ULONG n = 9;
    const ULONG v = 1;
    EXPECT_EQ(s.Write(&v, 4, &n), IO_OK);
    EXPECT_EQ(s.Write(&v, 4, &n), IO_OK);
    EXPECT_EQ(s.Write(&v, 4, &n), IO_ERROR);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(s.WriteCount(), 2);
    EXPECT_EQ(s.Data().size(), 8u);
    s.EndChunk();   // no chunk open: ignored
    EXPECT_TRUE(s.Balanced());
    EXPECT_EQ(s.Write(nullptr, 4, &n), IO_ERROR);
}

// The byte switch: k bytes are taken (headers included), the write that passes k
// keeps what fits and fails, and everything after it fails too.
TEST(ChunkStream, FailureSwitchTripsAfterKBytes) {
    struct Case {
        long long k;
        size_t kept;          // bytes in the stream at the end
        bool firstWriteOk;    // the 4-byte write after the 6-byte header
    };
    const Case cases[] = {{0, 0, false}, {3, 0, false}, {6, 6, false}, {8, 8, false}, {10, 10, true}, {100, 16, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        ChunkSaveStream s;
        s.FailAfterBytes(c.k);
        s.BeginChunk(1);
        ULONG n = 9;
        const ULONG v = 7;
        EXPECT_EQ(s.Write(&v, 4, &n) == IO_OK, c.firstWriteOk);
        EXPECT_EQ(n, c.firstWriteOk ? 4u : static_cast<ULONG>(c.kept >= 6 ? c.kept - 6 : 0));
        s.EndChunk();
        s.BeginChunk(2);   // a header past the switch is not written
        s.EndChunk();
        EXPECT_EQ(s.Data().size(), c.kept);
        EXPECT_EQ(s.Failed(), c.k < 16);
        EXPECT_TRUE(s.Balanced());
    }
}
