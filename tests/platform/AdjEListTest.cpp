// Adjacent-edge lists: order, sides, visibility and selection in any face,
// non-manifold edges, faces over missing vertices; MeshTempData's caching.
#include "platform/mesh/AdjEList.h"

#include <gtest/gtest.h>

#include "MeshFixtures.h"
#include "platform/mesh/MeshTempData.h"

namespace {

// One expected record: the vertices in the direction the first face walks the edge, then its
// faces, with UNDEFINED in f1 when only one face holds it.
struct EdgeRow {
    DWORD v0, v1, f0, f1;
};

// The size checks assert so that the loop can't index past either vector. They leave only this
// helper; the calling test goes on.
void ExpectEdges(const AdjEList& list, const std::vector<EdgeRow>& rows) {
    ASSERT_EQ(list.nume, static_cast<int>(rows.size()));
    ASSERT_EQ(list.edges.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const MEdge& e = list.edges[i];
        EXPECT_EQ(e.v[0], rows[i].v0) << "edge " << i;
        EXPECT_EQ(e.v[1], rows[i].v1) << "edge " << i;
        EXPECT_EQ(e.f[0], rows[i].f0) << "edge " << i;
        EXPECT_EQ(e.f[1], rows[i].f1) << "edge " << i;
    }
}

//   2 --- 3     face 0 (0, 1, 3), face 1 (0, 3, 2); the diagonal 3-0 is shared
//   |   / |
//   0 --- 1
TEST(AdjEList, EdgesInFirstAppearanceOrderWithTheirFaces) {
    Mesh m = meshtest::Grid(1, 1);
    AdjEList list(m);
    ExpectEdges(list, {{0, 1, 0, UNDEFINED},
                       {1, 3, 0, UNDEFINED},
                       {3, 0, 0, 1},
                       {3, 2, 1, UNDEFINED},
                       {2, 0, 1, UNDEFINED}});
    const MEdge& diagonal = list.edges[2];
    // The diagonal has its own slot in each face: corners 3 to 0 are slot 2 of face (0, 1, 3), and
    // 0 to 3 slot 0 of face (0, 3, 2).
    EXPECT_EQ(diagonal.EdgeIndex(m.faces.data(), 0), 2);
    EXPECT_EQ(diagonal.EdgeIndex(m.faces.data(), 1), 0);

    // Visible and selected in any face that holds it.
    m.faces[0].setEdgeVis(2, 0);
    EXPECT_TRUE(diagonal.Visible(m.faces.data()));
    m.faces[1].setEdgeVis(0, 0);
    EXPECT_FALSE(diagonal.Visible(m.faces.data()));
    EXPECT_FALSE(diagonal.Selected(m.faces.data(), m.edgeSel));
    // Selection bits are numbered face * 3 + slot, so this is bit 3, the diagonal on face 1's side
    // only.
    m.edgeSel.Set(1 * 3 + 0);
    EXPECT_TRUE(diagonal.Selected(m.faces.data(), m.edgeSel));
    EXPECT_FALSE(list.edges[3].Selected(m.faces.data(), m.edgeSel));
    // An empty array has neither bit 2 nor bit 3; the query must answer false instead of reading
    // past its end.
    BitArray tooShort;
    EXPECT_FALSE(diagonal.Selected(m.faces.data(), tooShort));
}

// A record has room for two faces, so face 3 opens a second 0-1 record at its own place in the
// order. Face 2 adds nothing, not even 4-0 between existing vertices; that row comes from face 3.
TEST(AdjEList, NonManifoldEdgesAndFacesOverMissingVertices) {
    Mesh m;
    m.setNumVerts(5);
    m.setNumFaces(4);
    m.faces[0].setVerts(0, 1, 2);
    m.faces[1].setVerts(1, 0, 3);
    m.faces[2].setVerts(0, 9, 4); // vertex 9 does not exist: left out
    m.faces[3].setVerts(0, 1, 4); // a third face over 0-1
    AdjEList list(m);
    ExpectEdges(list, {{0, 1, 0, 1},
                       {1, 2, 0, UNDEFINED},
                       {2, 0, 0, UNDEFINED},
                       {0, 3, 1, UNDEFINED},
                       {3, 1, 1, UNDEFINED},
                       {0, 1, 3, UNDEFINED},
                       {1, 4, 3, UNDEFINED},
                       {4, 0, 3, UNDEFINED}});
}

TEST(MeshTempData, BuildsOnceUntilInvalidated) {
    MeshTempData none;
    EXPECT_EQ(none.AdjEList(), nullptr);
    Mesh m = meshtest::Grid(2, 2);
    MeshTempData data(&m);
    AdjEList* first = data.AdjEList();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(data.AdjEList(), first);
    EXPECT_EQ(first->nume, 16); // 12 outer and inner grid edges + 4 diagonals
    // Pointers aren't compared after this, since a rebuilt list may land at the old address.
    data.Invalidate();
    ASSERT_NE(data.AdjEList(), nullptr);
    EXPECT_EQ(data.AdjEList()->nume, 16);
}

} // namespace
