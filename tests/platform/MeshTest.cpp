/*
 * Exercises a mesh's arrays, caches, map channels, copying and chunk storage on tiny grids whose
 * results can be worked out by hand. Many tests start from Tagged, whose faces differ in material,
 * smoothing, edge flags and selection, so an entry that lands at the wrong index shows up in a
 * comparison. The storage tests turn such a mesh into bytes with Saved, then cut or overwrite them
 * and load them into a mesh that already has content. ExpectEmpty checks that a refused load
 * leaves nothing behind, and ExpectSame is the counterpart for copies and successful loads.
 */
#include "platform/mesh/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "MeshFixtures.h"
#include "platform/base/ChunkStream.h"
#include "platform/mesh/UVWMapper.h"

using meshtest::FindEdge;
using meshtest::Grid;

namespace {

// Grid(2, 1) with per-face data that tells the faces apart.
//   3 --- 4 --- 5     faces 0 (0,1,4), 1 (0,4,3), 2 (1,2,5), 3 (1,5,4)
//   0 --- 1 --- 2
Mesh Tagged() {
    Mesh m = Grid(2, 1);
    for (int f = 0; f < m.numFaces; ++f) {
        m.faces[f].setSmGroup(1u << (f + 3));
        m.faces[f].setMatID(static_cast<MtlID>(100 + f));
        // Face 0 has no visible edge and faces 1 to 3 have one each, at a different corner, so
        // flags that end up on the wrong face are noticed.
        m.faces[f].setEdgeVisFlags(f == 1, f == 2, f == 3);
    }
    // With faces 1 and 3 selected, deleting faces 0 and 2 leaves two selected faces that both have
    // to move down, to 0 and 1.
    m.faceSel.Set(1);
    m.faceSel.Set(3);
    m.edgeSel.Set(1 * 3 + 2);   // face 1, edge 3 -> 0
    m.edgeSel.Set(3 * 3 + 1);   // face 3, edge 5 -> 4
    m.edgeSel.Set(2 * 3 + 0);   // face 2, edge 1 -> 2
    // Vertex 2 belongs to face 2 alone, vertex 5 to faces 2 and 3. Removing face 2 therefore
    // orphans one selected vertex and keeps the other in use.
    m.vertSel.Set(2);
    m.vertSel.Set(5);
    m.setMapSupport(0);
    m.setMapSupport(4);
    // No grid vertex has y = 0.5, so these coordinates cannot be mistaken for defaults made from
    // the vertex positions.
    for (int i = 0; i < m.Map(4).getNumVerts(); ++i) m.Map(4).tv[i] = UVVert(float(i), 0.5f, 0.0f);
    return m;
}

std::vector<BYTE> Saved(Mesh& m) {
    ChunkSaveStream s;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns one.
    EXPECT_EQ(m.Save(&s), IO_OK);
    EXPECT_TRUE(s.Balanced());
    return s.Data();
}

void ExpectEmpty(const Mesh& m) {
    EXPECT_EQ(m.numVerts, 0);
    EXPECT_EQ(m.numFaces, 0);
    EXPECT_TRUE(m.verts.empty());
    EXPECT_TRUE(m.faces.empty());
    EXPECT_EQ(m.vertSel.GetSize() + m.faceSel.GetSize() + m.edgeSel.GetSize(), 0);
    for (int ch = 0; ch < MAX_MESHMAPS; ++ch) EXPECT_FALSE(m.mapSupport(ch));
}

void ExpectSame(const Mesh& a, const Mesh& b) {
    EXPECT_EQ(a.numVerts, b.numVerts);
    EXPECT_EQ(a.numFaces, b.numFaces);
    EXPECT_EQ(a.verts, b.verts);
    EXPECT_EQ(a.faces, b.faces);
    EXPECT_EQ(a.vertSel, b.vertSel);
    EXPECT_EQ(a.faceSel, b.faceSel);
    EXPECT_EQ(a.edgeSel, b.edgeSel);
    EXPECT_EQ(a.selLevel, b.selLevel);
    for (int ch = 0; ch < MAX_MESHMAPS; ++ch) {
        // Fatal, because the contents are worth comparing only when both meshes agree on whether
        // the channel is on. It leaves this helper only; the calling test goes on.
        ASSERT_EQ(a.mapSupport(ch), b.mapSupport(ch)) << ch;
        if (a.mapSupport(ch)) {
            EXPECT_EQ(a.Map(ch), b.Map(ch)) << ch;
        }
    }
}

}  // namespace

TEST(MeshArrays, ResizingDropsOldEntriesUnlessKeptAndSizesSelections) {
    Mesh m = Tagged();
    m.setNumVerts(8, TRUE);
    EXPECT_EQ(m.verts[4], Point3(1.0f, 1.0f, 0.0f));
    EXPECT_EQ(m.vertSel.GetSize(), 8);
    EXPECT_TRUE(m.vertSel[5]);
    m.setNumFaces(5, TRUE);
    EXPECT_EQ(m.faces[3].getMatID(), 103);
    EXPECT_EQ(m.faceSel.GetSize(), 5);
    EXPECT_EQ(m.edgeSel.GetSize(), 15);
    EXPECT_TRUE(m.edgeSel[3 * 3 + 1]);
    EXPECT_EQ(m.Map(4).getNumFaces(), 5);   // channels stay in step with the faces

    // Without the keep argument even indices below the new size are reset: vertex 1 was (1, 0, 0)
    // and becomes the zero point, and the selection bits are cleared along with the data.
    m.setNumVerts(3);
    m.setNumFaces(2);
    EXPECT_EQ(m.verts[1], Point3());
    EXPECT_EQ(m.faces[1], Face());
    EXPECT_EQ(m.vertSel.NumberSet() + m.faceSel.NumberSet() + m.edgeSel.NumberSet(), 0);
    EXPECT_EQ(m.edgeSel.GetSize(), 6);

    m.Init();
    ExpectEmpty(m);
    m.setNumVerts(-4);
    EXPECT_EQ(m.numVerts, 0);
}

TEST(MeshArrays, BoundingBoxAndNormals) {
    Mesh m = Grid(2, 1);
    // Lifts the far corner so the box gets a depth. Vertex 5 is used by faces 2 and 3 only, so
    // face 0 stays flat and its normal can still be compared exactly below.
    m.setVert(5, 2.0f, 1.0f, 3.0f);
    m.buildBoundingBox();
    Box3 b = m.getBoundingBox();
    EXPECT_EQ(b.pmin, Point3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(b.pmax, Point3(2.0f, 1.0f, 3.0f));
    Matrix3 tm = TransMatrix(Point3(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(m.getBoundingBox(&tm).pmin, Point3(10.0f, 0.0f, 0.0f));
    // Writing a vertex and invalidating makes the box follow.
    m.setVert(0, -1.0f, 0.0f, 0.0f);
    m.InvalidateGeomCache();
    EXPECT_EQ(m.getBoundingBox().pmin.x, -1.0f);
    EXPECT_TRUE(Mesh().getBoundingBox().IsEmpty());

    m.buildNormals();
    ASSERT_TRUE(m.normalsBuilt());
    EXPECT_EQ(m.getFaceNormal(0), Point3(0.0f, 0.0f, 1.0f));
    // Vertex 1 is shared by flat face 0 and tilted faces 2 and 3, so its normal combines different
    // directions and has unit length only if it is normalized afterwards.
    EXPECT_NEAR(m.getNormal(1).Length(), 1.0f, 1e-6f);
    m.InvalidateTopologyCache();
    EXPECT_FALSE(m.normalsBuilt());
    // A degenerate face gets a zero normal, never NaN.
    Mesh d = Grid(1, 1);
    // Two equal corners make the cross product zero, and dividing by its length would produce NaN.
    d.faces[0].setVerts(0, 0, 1);
    d.buildNormals();
    EXPECT_EQ(d.getFaceNormal(0), Point3(0.0f, 0.0f, 0.0f));
}

TEST(MeshDelete, DeleteFaceSetKeepsPerFaceDataInStep) {
    const Mesh m = Tagged();
    Mesh d = m;
    BitArray del(4);
    del.Set(0);
    del.Set(2);
    BitArray iso;
    // Faces 1 and 3 become 0 and 1, and their edge bits follow: 5 moves to 2 and 10 to 4, while
    // bit 6 goes away with face 2. The second argument receives the vertices no remaining face
    // uses.
    d.DeleteFaceSet(del, &iso);
    ASSERT_EQ(d.numFaces, 2);
    EXPECT_EQ(d.faces[0], m.faces[1]);
    EXPECT_EQ(d.faces[1], m.faces[3]);
    EXPECT_EQ(d.faceSel.GetSize(), 2);
    EXPECT_TRUE(d.faceSel[0] && d.faceSel[1]);
    ASSERT_EQ(d.edgeSel.GetSize(), 6);
    EXPECT_EQ(d.edgeSel.NumberSet(), 2);
    EXPECT_TRUE(d.edgeSel[0 * 3 + 2]);
    EXPECT_TRUE(d.edgeSel[1 * 3 + 1]);
    for (int ch : {0, 4}) {
        ASSERT_EQ(d.Map(ch).getNumFaces(), 2);
        EXPECT_EQ(d.Map(ch).tf[0], m.Map(ch).tf[1]);
        EXPECT_EQ(d.Map(ch).tf[1], m.Map(ch).tf[3]);
        // Only the map faces are removed. Map vertices keep their number and order, just like the
        // mesh vertices.
        EXPECT_EQ(d.Map(ch).tv, m.Map(ch).tv);
    }
    EXPECT_EQ(d.numVerts, 6);   // vertices stay
    ASSERT_EQ(iso.GetSize(), 6);
    EXPECT_EQ(iso.NumberSet(), 1);
    EXPECT_TRUE(iso[2]);
}

TEST(MeshDelete, DeleteIsoVertsRenumbersFacesAndVertexSelection) {
    Mesh m = Tagged();
    BitArray del(4);
    del.Set(2);   // vertex 2 now unused
    m.DeleteFaceSet(del);
    // Two more unused vertices at the end, one selected.
    m.setNumVerts(8, TRUE);
    m.vertSel.Set(7);
    // Taken after the two vertices are added, so old and new faces have the same numbering and
    // differ only in the vertex indices they hold.
    const Mesh before = m;
    m.DeleteIsoVerts();
    // Of the eight vertices 2, 6 and 7 are unused. The rest, 0, 1, 3, 4 and 5, close up to 0 to 4
    // in their old order.
    ASSERT_EQ(m.numVerts, 5);
    EXPECT_EQ(m.vertSel.GetSize(), 5);
    EXPECT_EQ(m.vertSel.NumberSet(), 1);
    EXPECT_TRUE(m.vertSel[4]);   // old 5
    for (int f = 0; f < m.numFaces; ++f)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(m.verts[m.faces[f].v[k]], before.verts[before.faces[f].v[k]]);
    EXPECT_EQ(m.faces[2].v[1], 4u);   // (1, 5, 4) -> (1, 4, 3)
    // Map faces index their own map vertices, so renumbering mesh vertices must not touch them.
    EXPECT_EQ(m.Map(4), before.Map(4));
}

TEST(MeshMaps, SupportCreatesDefaultsAndOffFrees) {
    Mesh m = Grid(1, 1);
    EXPECT_FALSE(m.mapSupport(1));
    EXPECT_FALSE(m.mapSupport(-1));
    EXPECT_FALSE(m.mapSupport(MAX_MESHMAPS));
    m.setNumMaps(MAX_MESHMAPS);
    EXPECT_EQ(m.getNumMaps(), 100);
    m.setMapSupport(0);
    m.setMapSupport(7);
    ASSERT_EQ(m.getNumMapVerts(0), 4);
    // Channel 0 starts out as (1, 1, 1) throughout, while channel 7 starts as a copy of the vertex
    // positions with the same face indices.
    EXPECT_EQ(m.mapVerts(0)[3], UVVert(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(m.mapVerts(7)[3], m.verts[3]);
    for (int f = 0; f < m.numFaces; ++f)
        EXPECT_EQ(m.mapFaces(7)[f], TVFace(m.faces[f].v[0], m.faces[f].v[1], m.faces[f].v[2]));
    // A marker that differs from the default, to show that switching the channel on again does not
    // rebuild it.
    m.mapVerts(7)[0] = UVVert(5.0f, 5.0f, 5.0f);
    m.setMapSupport(7);   // already on: kept
    EXPECT_EQ(m.mapVerts(7)[0], UVVert(5.0f, 5.0f, 5.0f));
    m.setMapSupport(7, FALSE);
    EXPECT_FALSE(m.mapSupport(7));
    EXPECT_EQ(m.getNumMapVerts(7), 0);
    EXPECT_EQ(m.mapVerts(7), nullptr);
    m.setMapSupport(MAX_MESHMAPS);   // ignored
    EXPECT_EQ(m.getNumMaps(), 100);
}

TEST(MeshMaps, ApplyMapperGivesEveryFaceThreeMapVerticesOfItsOwn) {
    Mesh m = Grid(2, 1);
    UVWMapper mapper;
    mapper.tm.RotateZ(1.5707963705062866f);
    mapper.utile = mapper.vtile = mapper.wtile = 0.5f;
    mapper.uflip = 1;
    m.ApplyMapper(mapper, 3);
    ASSERT_TRUE(m.mapSupport(3));
    // Four faces with three corners each give 12 map vertices, although the mesh has only 6
    // vertices: shared corners are not merged.
    ASSERT_EQ(m.getNumMapVerts(3), 12);
    for (int f = 0; f < m.numFaces; ++f)
        for (int k = 0; k < 3; ++k) {
            const DWORD t = m.mapFaces(3)[f].t[k];
            EXPECT_EQ(t, static_cast<DWORD>(3 * f + k));
            // Repeats the mapping by hand: transform by the matrix first, then tile, then negate u
            // for the flip. Swapping the order of transform and tiling would scale the wrong axes
            // if the tile factors differed.
            const Point3 q = m.verts[m.faces[f].v[k]] * mapper.tm;
            EXPECT_EQ(m.mapVerts(3)[t], UVVert(-(q.x * 0.5f), q.y * 0.5f, q.z * 0.5f));
        }
    // Vertex (1, 0) turns to (0, 1): u = -0, v = 0.5.
    EXPECT_NEAR(m.mapVerts(3)[1].y, 0.5f, 1e-6f);
}

TEST(MeshCopy, DeepCopyOfAllChannelsIsEqualAndIndependent) {
    Mesh src = Tagged();
    src.selLevel = 3;
    Mesh dst = Grid(3, 3);
    dst.setMapSupport(50);   // a channel the source lacks does not survive
    dst.DeepCopy(&src, ALL_CHANNELS);
    EXPECT_EQ(dst.getNumMaps(), src.getNumMaps());
    ExpectSame(dst, src);
    // Writes to the copy must not show in the source, which they would if the two shared storage.
    dst.Map(4).tv[0] = UVVert(-1.0f, -1.0f, -1.0f);
    dst.verts[0] = Point3(9.0f, 9.0f, 9.0f);
    dst.faceSel.Set(0);
    EXPECT_EQ(src.Map(4).tv[0], UVVert(0.0f, 0.5f, 0.0f));
    EXPECT_EQ(src.verts[0], Point3(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(src.faceSel[0]);
    Mesh copy(src), assigned;
    assigned = src;
    ExpectSame(copy, src);
    ExpectSame(assigned, src);
}

TEST(MeshIO, SaveLoadRoundTripInsideASceneChunk) {
    Mesh src = Tagged();
    src.selLevel = 2;
    UVWMapper mapper;
    src.ApplyMapper(mapper, 99);
    ChunkSaveStream s;
    s.BeginChunk(10);
    ASSERT_EQ(src.Save(&s), IO_OK);
    s.EndChunk();
    ChunkLoadStream l(s.Data());
    ASSERT_EQ(l.OpenChunk(), IO_OK);
    // Starting from a filled mesh shows that Load replaces old content instead of adding to it.
    Mesh back = Grid(1, 1);
    ASSERT_EQ(back.Load(&l), IO_OK);
    EXPECT_EQ(l.CloseChunk(), IO_OK);
    ExpectSame(back, src);

    Mesh empty, emptyBack = Grid(1, 1);
    ChunkLoadStream le(Saved(empty));
    ASSERT_EQ(emptyBack.Load(&le), IO_OK);
    ExpectSame(emptyBack, empty);
}

TEST(MeshIO, SaveReportsAFailedWrite) {
    Mesh m = Tagged();
    for (int k = 0; k < 8; ++k) {
        ChunkSaveStream s;
        s.FailAfterWrites(k);
        EXPECT_EQ(m.Save(&s), IO_ERROR) << k;
        // Even when a write fails halfway, the chunks Save has opened must be closed again, or a
        // caller's enclosing chunk would no longer match up.
        EXPECT_TRUE(s.Balanced()) << k;
    }
}

// Every cut of the saved stream, at a chunk boundary or inside a chunk, loads as
// IO_ERROR and leaves the mesh empty.
TEST(MeshIO, EveryTruncationIsRejected) {
    Mesh src = Tagged();
    const std::vector<BYTE> bytes = Saved(src);
    // The full length is left out because it loads successfully. Cut 0, an empty stream, counts as
    // an error too.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ChunkLoadStream l(bytes.data(), cut);
        Mesh m = Grid(1, 1);
        ASSERT_EQ(m.Load(&l), IO_ERROR) << cut;
        ExpectEmpty(m);
    }
}

namespace {

// Content offset of the first top-level chunk with this id.
size_t ContentOf(const std::vector<BYTE>& b, USHORT id) {
    // A chunk is a 2-byte id, low byte first, a 4-byte length and then the content. The length
    // leaves out the 6 header bytes, so a chunk at 0 with 10 content bytes is followed by one at
    // 16. Nested chunks are skipped with their parent.
    size_t at = 0;
    while (at + 6 <= b.size()) {
        const USHORT cid = static_cast<USHORT>(b[at] | (b[at + 1] << 8));
        ULONG len;
        std::memcpy(&len, &b[at + 2], 4);
        if (cid == id) return at + 6;
        at += 6 + len;
    }
    ADD_FAILURE() << "no chunk " << id;
    return 0;
}

void PutU32(std::vector<BYTE>& b, size_t at, ULONG v) { std::memcpy(&b[at], &v, 4); }
void PutF32(std::vector<BYTE>& b, size_t at, float v) { std::memcpy(&b[at], &v, 4); }

struct Damage {
    const char* name;
    std::function<void(std::vector<BYTE>&)> apply;
};

// Chunk ids of the format, as the stream holds them.
constexpr USHORT kVersion = 0x0100, kVerts = 0x0110, kFaces = 0x0120, kFaceSel = 0x0131,
                 kMap = 0x0150;

// The entries overwrite fields in place, so the byte count never changes. Offsets count from the
// chunk's content: the face entry skips the count (4), face 0 (20) and one index (4) to reach face
// 1's second index, where 6 is one past the last vertex. Subtracting 4 reaches the chunk's own
// length field. At 12 bytes per vertex, 0x40000000 vertices need 3 * 2^32 bytes, which is 0 in
// 32-bit arithmetic, so the count has to be checked before multiplying.
const Damage kDamages[] = {
    {"HugeVertexCount", [](auto& b) { PutU32(b, ContentOf(b, kVerts), 0xFFFFFFFFu); }},
    {"VertexCountOneTooMany", [](auto& b) { PutU32(b, ContentOf(b, kVerts), 7); }},
    {"FaceCountOneTooFew", [](auto& b) { PutU32(b, ContentOf(b, kFaces), 3); }},
    {"FaceVertexOutOfRange", [](auto& b) { PutU32(b, ContentOf(b, kFaces) + 4 + 20 + 4, 6); }},
    {"FaceSelectionOfWrongSize", [](auto& b) { PutU32(b, ContentOf(b, kFaceSel), 5); }},
    {"NaNVertex", [](auto& b) { PutF32(b, ContentOf(b, kVerts) + 4 + 12, std::nanf("")); }},
    {"InfiniteVertex",
     [](auto& b) { PutF32(b, ContentOf(b, kVerts) + 4, std::numeric_limits<float>::infinity()); }},
    {"UnknownVersion", [](auto& b) { PutU32(b, ContentOf(b, kVersion), 2); }},
    {"MoreMapsAnnounced", [](auto& b) { PutU32(b, ContentOf(b, kVersion) + 4, 3); }},
    {"ChannelOutOfRange", [](auto& b) { PutU32(b, ContentOf(b, kMap), 100); }},
    {"SameChannelTwice", [](auto& b) {
         const size_t first = ContentOf(b, kMap);
         ULONG ch;
         std::memcpy(&ch, &b[first], 4);
         ULONG len;
         std::memcpy(&len, &b[first - 4], 4);
         // first + len is where the next chunk's header starts and 6 more reach its content, which
         // begins with the channel number. This relies on the two map chunks being neighbours.
         PutU32(b, first + len + 6, ch);   // the second map chunk names the first's channel
     }},
    {"MapFaceOutOfRange", [](auto& b) {
         const size_t at = ContentOf(b, kMap);
         ULONG len;
         std::memcpy(&len, &b[at - 4], 4);
         PutU32(b, at + len - 4, 6);   // last index of the last map face; 6 map vertices
     }},
    {"HugeMapVertexCount", [](auto& b) { PutU32(b, ContentOf(b, kMap) + 4, 0x40000000u); }},
    {"ChunkLongerThanStream", [](auto& b) { PutU32(b, ContentOf(b, kFaces) - 4, 0x7FFFFFF0u); }},
};

// The test framework finds this by argument-dependent lookup, so it has to stay in the namespace
// of Damage; otherwise failures print the raw bytes of the parameter.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class MeshLoadDamage : public testing::TestWithParam<Damage> {};

}  // namespace

TEST_P(MeshLoadDamage, LoadsAsErrorWithTheMeshEmpty) {
    Mesh src = Tagged();
    std::vector<BYTE> bytes = Saved(src);
    GetParam().apply(bytes);
    ChunkLoadStream l(bytes);
    Mesh m = Grid(2, 2);
    EXPECT_EQ(m.Load(&l), IO_ERROR);
    ExpectEmpty(m);
}

// The entry names become part of the test names, so they must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, MeshLoadDamage, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& i) { return std::string(i.param.name); });
