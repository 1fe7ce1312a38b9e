// The host's triangle mesh: vertices, faces (three vertex indices, edge visibility,
// smoothing group, material id), vertex / edge / face selections, map channels,
// normals and a bounding box.
//
// Layout: `verts` holds numVerts points and `faces` numFaces faces; both are resized
// only through setNumVerts / setNumFaces. The edge selection has 3 bits per face,
// bit f*3 + k for the edge from corner k to corner (k+1) % 3 of face f.
//
// Map channels: 0 is the vertex-colour channel, 1..99 texture channels. A channel
// with support on has its own map vertices and one map face per mesh face.
#pragma once

#include <vector>

#include "../base/IOChunks.h"
#include "../base/MaxTypes.h"
#include "../geom/BitArray.h"
#include "../geom/Box3.h"
#include "../geom/Matrix3.h"
#include "../geom/Point3.h"

class UVWMapper;
class GraphicsWindow;
class Material;
class HitRegion;
class InterfaceServer;
struct RECT;
namespace Graphics {
class RenderItemHandleArray;
class GenerateMeshRenderItemsContext;
}  // namespace Graphics

// Edge visibility bits of Face::flags.
constexpr DWORD EDGE_A = 1u << 0;
constexpr DWORD EDGE_B = 1u << 1;
constexpr DWORD EDGE_C = 1u << 2;
constexpr DWORD EDGE_ALL = EDGE_A | EDGE_B | EDGE_C;
constexpr DWORD EDGE_INVIS = 0;
constexpr DWORD EDGE_VIS = 1;
// The material id lives in the upper 16 bits of Face::flags.
constexpr int FACE_MATID_SHIFT = 16;
constexpr DWORD FACE_MATID_MASK = 0xFFFF;

constexpr int MAX_MESHMAPS = 100;
constexpr int NUM_HIDDENMAPS = 0;

// Channel masks of DeepCopy and object channels.
constexpr ChannelMask TOPO_CHANNEL = 1u << 0;
constexpr ChannelMask GEOM_CHANNEL = 1u << 1;
constexpr ChannelMask TEXMAP_CHANNEL = 1u << 2;
constexpr ChannelMask MTL_CHANNEL = 1u << 3;
constexpr ChannelMask SELECT_CHANNEL = 1u << 4;
constexpr ChannelMask SUBSEL_TYPE_CHANNEL = 1u << 5;
constexpr ChannelMask DISP_ATTRIB_CHANNEL = 1u << 6;
constexpr ChannelMask VERTCOLOR_CHANNEL = 1u << 7;
constexpr ChannelMask GFX_DATA_CHANNEL = 1u << 8;
constexpr ChannelMask DISP_APPROX_CHANNEL = 1u << 9;
constexpr ChannelMask EXTENSION_CHANNEL = 1u << 13;
constexpr ChannelMask ALL_CHANNELS = 0x23FF;

class Face {
public:
    DWORD v[3] = {0, 0, 0};
    DWORD smGroup = 0;
    DWORD flags = 0;

    void setVerts(DWORD a, DWORD b, DWORD c) { v[0] = a; v[1] = b; v[2] = c; }
    void setVerts(const int* vv) { v[0] = vv[0]; v[1] = vv[1]; v[2] = vv[2]; }
    DWORD getVert(int k) const { return v[k]; }
    // Visibility of the edges from corner 0, 1 and 2 (non-zero = visible).
    void setEdgeVisFlags(int va, int vb, int vc) {
        flags &= ~EDGE_ALL;
        if (va) flags |= EDGE_A;
        if (vb) flags |= EDGE_B;
        if (vc) flags |= EDGE_C;
    }
    void setEdgeVis(int k, int vis) {
        if (vis) flags |= (1u << k);
        else flags &= ~(1u << k);
    }
    int getEdgeVis(int k) const { return (flags >> k) & 1; }
    void setSmGroup(DWORD g) { smGroup = g; }
    DWORD getSmGroup() const { return smGroup; }
    void setMatID(MtlID id) {
        flags = (flags & ~(FACE_MATID_MASK << FACE_MATID_SHIFT)) |
                (static_cast<DWORD>(id) << FACE_MATID_SHIFT);
    }
    MtlID getMatID() const { return static_cast<MtlID>((flags >> FACE_MATID_SHIFT) & FACE_MATID_MASK); }
    bool operator==(const Face& o) const {
        return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2] && smGroup == o.smGroup &&
               flags == o.flags;
    }
};

// A face of a map channel: three indices into the channel's map vertices.
class TVFace {
public:
    DWORD t[3] = {0, 0, 0};
    TVFace() = default;
    TVFace(DWORD a, DWORD b, DWORD c) : t{a, b, c} {}
    void setTVerts(DWORD a, DWORD b, DWORD c) { t[0] = a; t[1] = b; t[2] = c; }
    DWORD getTVert(int k) const { return t[k]; }
    bool operator==(const TVFace& o) const { return t[0] == o.t[0] && t[1] == o.t[1] && t[2] == o.t[2]; }
};

class MeshMap {
public:
    bool support = false;
    std::vector<UVVert> tv;   // map vertices
    std::vector<TVFace> tf;   // one per mesh face while supported
    int getNumVerts() const { return static_cast<int>(tv.size()); }
    int getNumFaces() const { return static_cast<int>(tf.size()); }
    bool operator==(const MeshMap& o) const { return support == o.support && tv == o.tv && tf == o.tf; }
};

class Mesh {
public:
    int numVerts = 0;
    int numFaces = 0;
    std::vector<Point3> verts;   // numVerts points
    std::vector<Face> faces;     // numFaces faces
    BitArray vertSel;            // numVerts bits
    BitArray faceSel;            // numFaces bits
    BitArray edgeSel;            // 3 * numFaces bits, f*3 + k
    DWORD selLevel = 0;

    Mesh();
    Mesh(const Mesh& m);
    Mesh& operator=(const Mesh& m);
    ~Mesh();

    // Empties the mesh: no vertices, faces, selections, channels or caches.
    void Init();
    // Resizes; old entries are not kept (keep = FALSE, the default), selections
    // are resized with the arrays. With keep the common entries stay. setNumFaces also
    // resizes the map faces of supported channels; map vertices are never touched.
    BOOL setNumVerts(int n, BOOL keep = FALSE);
    BOOL setNumFaces(int n, BOOL keep = FALSE);
    int getNumVerts() const { return numVerts; }
    int getNumFaces() const { return numFaces; }
    Point3& getVert(int i) { return verts[i]; }
    const Point3& getVert(int i) const { return verts[i]; }
    void setVert(int i, const Point3& p) { verts[i] = p; }
    void setVert(int i, float x, float y, float z) { verts[i] = Point3(x, y, z); }
    MtlID getFaceMtlIndex(int f) const { return faces[f].getMatID(); }
    void setFaceMtlIndex(int f, MtlID id) { faces[f].setMatID(id); }

    // Removes the faces whose bits are set. Edge and face selections, material ids,
    // smoothing groups, edge visibility and map faces stay in step with the faces
    // that remain. Vertices are not removed; when isoVertsOut is given it receives
    // the vertices that no remaining face uses.
    void DeleteFaceSet(const BitArray& set, BitArray* isoVertsOut = nullptr);
    // Removes vertices that no face uses and renumbers faces and the vertex selection.
    // Map vertices are untouched.
    void DeleteIsoVerts();

    // Cached data: bounding box, normals.
    void InvalidateGeomCache();
    void InvalidateTopologyCache();
    void buildBoundingBox();
    // The box of the vertices (through tm when given); empty for a mesh without vertices.
    Box3 getBoundingBox(Matrix3* tm = nullptr);
    // Face normals (unit, from the corner order) and vertex normals (unit sum of the
    // normals of the faces that use the vertex).
    void buildNormals();
    bool normalsBuilt() const { return normalsBuilt_; }
    const Point3& getFaceNormal(int f) const { return faceNormals_[f]; }
    const Point3& getNormal(int v) const { return vertNormals_[v]; }

    // Map channels. A new mesh has none (getNumMaps() == 0); setMapSupport grows the
    // list to the channel it turns on, setNumMaps(MAX_MESHMAPS) to all 100.
    int getNumMaps() const { return static_cast<int>(maps.size()); }
    void setNumMaps(int n, BOOL keep = TRUE);
    BOOL mapSupport(int ch) const;
    // Turning support on creates the channel with one map vertex per mesh vertex
    // (vertex positions; white for channel 0) and map faces equal to the mesh faces;
    // a channel already on keeps its content. Turning it off frees the channel.
    // Channels outside 0..99 are ignored.
    void setMapSupport(int ch, BOOL support = TRUE);
    MeshMap& Map(int ch) { return maps[ch]; }
    const MeshMap& Map(int ch) const { return maps[ch]; }
    UVVert* mapVerts(int ch);
    TVFace* mapFaces(int ch);
    int getNumMapVerts(int ch) const;
    void setNumMapVerts(int ch, int n, BOOL keep = FALSE);
    // Gives every face planar coordinates in channel ch from the vertices' positions
    // through the mapper (support is turned on first). Each face gets three map
    // vertices of its own.
    void ApplyMapper(const UVWMapper& mapper, int ch = 1);

    // Copies what the channel mask selects (ALL_CHANNELS copies everything); the copy
    // shares nothing with the source.
    void DeepCopy(const Mesh* src, ChannelMask channels);

    // Scene-file chunks of the stand-in's own format, written at the caller's chunk
    // level (the layout is described in Mesh.cpp). Save reports IO_ERROR when a write
    // fails or the counts disagree with the arrays; a channel out of step with the
    // faces is left out. Load reports IO_ERROR for a truncated or inconsistent stream
    // (counts that disagree with lengths, indices out of range, non-finite positions,
    // missing chunks) and never reads past a chunk's end; on error the mesh is left
    // empty.
    IOResult Save(ISave* isave);
    IOResult Load(ILoad* iload);

    // Viewport members, defined by the viewport layer (platform/viewport,
    // MeshDisplay.cpp) so that this library needs none of it.
    // Draws the mesh through gw's transform under its render limits: faces filled in
    // the diffuse colour of material (id % numMat) of ma (gw's material when ma is
    // null or numMat < 1), lit when the limits ask for it; visible edges in the line
    // colour where the limits ask for them. Within rp when given. While gw picks,
    // the faces are tested against its hit region instead (Mesh::select without
    // abort). Faces with a corner index out of range are skipped.
    void render(GraphicsWindow* gw, Material* ma, RECT* rp, int compFlags, int numMat = 1,
                InterfaceServer* pi = nullptr);
    // Whether a face (its inside or, for a point region, an edge within the
    // tolerance) lies under the region hr through gw's transform; a window region
    // needs every face inside it. The hits also go into gw's hit code and distance.
    // With abortOnHit the test stops at the first hit.
    BOOL select(GraphicsWindow* gw, Material* ma, HitRegion* hr, int abortOnHit = FALSE, int numMat = 1);
    // Replaces the container's items by the mesh's: one item holding a copy of the
    // vertices and faces (and the map channels the context requires). True when an
    // item was made.
    bool GenerateRenderItems(Graphics::RenderItemHandleArray& items,
                             const Graphics::GenerateMeshRenderItemsContext& context);

    std::vector<MeshMap> maps;   // MAX_MESHMAPS channels once setNumMaps has run

private:
    bool boxValid_ = false;
    Box3 box_;
    bool normalsBuilt_ = false;
    std::vector<Point3> faceNormals_;
    std::vector<Point3> vertNormals_;
};
