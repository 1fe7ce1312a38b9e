// The advancing-front mesh generator.
#include "TerrainBuilder.h"

void GenVertex::AddTriangleRef(int t) {
    if (triCount < 17) tris[triCount++] = t;
}

void TerrainBuilder::LocalFrame(const Point2& p, Matrix2x2& uv, int& id) const {
    uv = Matrix2x2(Point2(1.0f, 0.0f), Point2(0.0f, 1.0f));
    id = defaultId;
}
int TerrainBuilder::AddVertex(const Point2& p) { return -1; }
void TerrainBuilder::AddTriangle(int a, int b, int c, int id) {}
void TerrainBuilder::AddTriangle(const GenTriangle& t) { AddTriangle(t.v0, t.v1, t.v2, t.id); }
void TerrainBuilder::InitGenerator() {
    vertexCount = 0;
    triangleCount = 0;
    frontStart = 0;
    frontValue = 0.0f;
}
bool TerrainBuilder::FrontStep() { return false; }
bool TerrainBuilder::ExpandVertex(int v) { return false; }
bool TerrainBuilder::FrontNeighbours(int v, int& n1, int& n2) const {
    n1 = n2 = -1;
    return false;
}
void TerrainBuilder::MergeVertices(int keep, int gone) {}
int TerrainBuilder::NeighbourId(int a, int b) const { return 0; }
void TerrainBuilder::VoteTriangleIds() {}
bool TerrainBuilder::CheckConsistency(std::string* why) const { return true; }
