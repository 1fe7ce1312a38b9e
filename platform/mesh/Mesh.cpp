// The host's triangle mesh: storage, resizing, caches, face deletion, map channels
// the deep copy and the scene-file chunks.
#include "Mesh.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "../base/ChunkData.h"
#include "UVWMapper.h"

namespace {

// Accepts 0 to 99 whether or not the mesh holds the channel yet; mapSupport answers that second
// question.
bool validChannel(int ch) { return ch >= 0 && ch < MAX_MESHMAPS; }

// Default content of a freshly created channel: white colours in channel 0, the
// vertex positions in the texture channels; one map vertex per mesh vertex.
void fillDefaultChannel(const Mesh& m, int ch, MeshMap& map) {
    map.support = true;
    // Map vertex i stands for mesh vertex i, which is why the mesh faces' vertex indices can serve
    // unchanged as map indices below. For channel 0 this assignment only sets the size, since the
    // fill then overwrites each entry.
    map.tv.assign(m.verts.begin(), m.verts.end());
    if (ch == 0) std::fill(map.tv.begin(), map.tv.end(), UVVert(1.0f, 1.0f, 1.0f));
    map.tf.resize(m.faces.size());
    for (size_t f = 0; f < m.faces.size(); ++f)
        map.tf[f] = TVFace(m.faces[f].v[0], m.faces[f].v[1], m.faces[f].v[2]);
}

}  // namespace

// Member-wise copying is enough because vertices, faces and channels are held by value in vectors.
// A copy also takes over the cached box and normals together with their validity flags.
Mesh::Mesh() = default;
Mesh::Mesh(const Mesh& m) = default;
Mesh& Mesh::operator=(const Mesh& m) = default;
Mesh::~Mesh() = default;

void Mesh::Init() {
    numVerts = 0;
    numFaces = 0;
    verts.clear();
    faces.clear();
    vertSel.SetSize(0);
    faceSel.SetSize(0);
    edgeSel.SetSize(0);
    selLevel = 0;
    maps.clear();
    InvalidateGeomCache();
    InvalidateTopologyCache();
}

// Faces are not looked at, so after shrinking they may still hold indices past the new end. That
// is why buildNormals, DeleteIsoVerts and ApplyMapper test each index before using it.
BOOL Mesh::setNumVerts(int n, BOOL keep) {
    if (n < 0) n = 0;
    if (keep) {
        verts.resize(n);
    } else {
        verts.assign(n, Point3());
    }
    numVerts = n;
    vertSel.SetSize(n, keep);
    InvalidateGeomCache();
    return TRUE;
}

BOOL Mesh::setNumFaces(int n, BOOL keep) {
    if (n < 0) n = 0;
    if (keep) {
        faces.resize(n);
    } else {
        faces.assign(n, Face());
    }
    numFaces = n;
    faceSel.SetSize(n, keep);
    // Three bits per face: with n = 4 there are 12 bits, and face 2 owns bits 6, 7 and 8.
    edgeSel.SetSize(3 * n, keep);
    // Supported channels keep one map face per face.
    for (MeshMap& map : maps) {
        if (!map.support) continue;
        if (keep) map.tf.resize(n);
        else map.tf.assign(n, TVFace());
    }
    // The bounding box stays valid here, because it depends on vertex positions alone.
    InvalidateTopologyCache();
    return TRUE;
}

// Works in two passes: the first counts the survivors so that the new selections can be sized, the
// second packs the survivors in their old order. With faces 0..3 and bit 1 set, face 2 becomes
// face 1, and its edge bits 6..8 move to 3..5.
void Mesh::DeleteFaceSet(const BitArray& set, BitArray* isoVertsOut) {
    std::vector<Face> keptFaces;
    keptFaces.reserve(faces.size());
    BitArray newFaceSel, newEdgeSel;
    int kept = 0;
    for (int f = 0; f < numFaces; ++f)
        if (!set[f]) ++kept;
    newFaceSel.SetSize(kept);
    newEdgeSel.SetSize(3 * kept);
    // One list per channel, indexed like maps; the lists of unsupported channels stay empty.
    std::vector<std::vector<TVFace>> keptMapFaces(maps.size());
    int j = 0;
    for (int f = 0; f < numFaces; ++f) {
        if (set[f]) continue;
        keptFaces.push_back(faces[f]);
        if (faceSel[f]) newFaceSel.Set(j);
        for (int k = 0; k < 3; ++k)
            if (edgeSel[f * 3 + k]) newEdgeSel.Set(j * 3 + k);
        // A channel with fewer map faces than the mesh has faces contributes just the ones it has,
        // instead of being read past its end.
        for (size_t ch = 0; ch < maps.size(); ++ch)
            if (maps[ch].support && f < maps[ch].getNumFaces()) keptMapFaces[ch].push_back(maps[ch].tf[f]);
        ++j;
    }
    faces.swap(keptFaces);
    numFaces = kept;
    faceSel = newFaceSel;
    edgeSel = newEdgeSel;
    for (size_t ch = 0; ch < maps.size(); ++ch)
        if (maps[ch].support) maps[ch].tf.swap(keptMapFaces[ch]);

    if (isoVertsOut) {
        isoVertsOut->SetSize(numVerts);
        // Starts with every vertex marked and clears those in use. This has to follow the swap
        // above, so that only the remaining faces count as users. Vertices that were already
        // unused before the call are reported as well.
        isoVertsOut->SetAll();
        for (const Face& face : faces)
            for (int k = 0; k < 3; ++k)
                if (face.v[k] < static_cast<DWORD>(numVerts)) isoVertsOut->Clear(static_cast<int>(face.v[k]));
    }
    InvalidateTopologyCache();
}

// Marks the vertices in use, gives them consecutive new indices in their old order, then rewrites
// the faces through that table. With five vertices of which 0, 2 and 4 are used, the table maps 0
// to 0, 2 to 1 and 4 to 2.
void Mesh::DeleteIsoVerts() {
    std::vector<char> used(numVerts, 0);
    for (const Face& face : faces)
        for (int k = 0; k < 3; ++k)
            if (face.v[k] < static_cast<DWORD>(numVerts)) used[face.v[k]] = 1;
    std::vector<DWORD> newIndex(numVerts, 0);
    int n = 0;
    for (int i = 0; i < numVerts; ++i)
        if (used[i]) newIndex[i] = static_cast<DWORD>(n++);
    // With nothing to remove, the arrays and the caches stay as they are.
    if (n == numVerts) return;
    std::vector<Point3> keptVerts;
    keptVerts.reserve(n);
    BitArray newSel(n);
    for (int i = 0; i < numVerts; ++i) {
        if (!used[i]) continue;
        // The size before the push is the index this vertex is about to get, so the selection bit
        // follows its vertex.
        if (vertSel[i]) newSel.Set(static_cast<int>(keptVerts.size()));
        keptVerts.push_back(verts[i]);
    }
    // The range test uses the old vertex count, so this loop must run before numVerts is changed.
    // An index that was already out of range is left alone and stays out of range, as the count
    // only gets smaller.
    for (Face& face : faces)
        for (int k = 0; k < 3; ++k)
            if (face.v[k] < static_cast<DWORD>(numVerts)) face.v[k] = newIndex[face.v[k]];
    verts.swap(keptVerts);
    numVerts = n;
    vertSel = newSel;
    InvalidateGeomCache();
    InvalidateTopologyCache();
}

// Drops the box and the normals, since both follow from vertex positions. Because verts is public,
// code that writes to it directly must call this, or getBoundingBox keeps returning the old box.
void Mesh::InvalidateGeomCache() {
    boxValid_ = false;
    normalsBuilt_ = false;
    faceNormals_.clear();
    vertNormals_.clear();
}

// Drops the normals only: changing faces moves no vertex, so a valid box can be kept.
void Mesh::InvalidateTopologyCache() {
    normalsBuilt_ = false;
    faceNormals_.clear();
    vertNormals_.clear();
}

void Mesh::buildBoundingBox() {
    box_.Init();
    for (const Point3& p : verts) box_ += p;
    boxValid_ = true;
}

// With a matrix the box is computed anew from the transformed points and never cached, so the
// stored box always refers to untransformed positions. Boxing the points themselves also gives a
// tighter result under rotation than transforming the corners of the stored box.
Box3 Mesh::getBoundingBox(Matrix3* tm) {
    if (tm) {
        Box3 b;
        for (const Point3& p : verts) b += p * *tm;
        return b;
    }
    if (!boxValid_) buildBoundingBox();
    return box_;
}

void Mesh::buildNormals() {
    faceNormals_.assign(faces.size(), Point3());
    vertNormals_.assign(verts.size(), Point3());
    for (size_t f = 0; f < faces.size(); ++f) {
        const Face& face = faces[f];
        // A face with an index out of range keeps the default normal and adds nothing to any
        // vertex, but it still has its entry, so faceNormals_ stays aligned with faces.
        if (face.v[0] >= verts.size() || face.v[1] >= verts.size() || face.v[2] >= verts.size())
            continue;
        const Point3& a = verts[face.v[0]];
        const Point3& b = verts[face.v[1]];
        const Point3& c = verts[face.v[2]];
        // The corner order decides the side: corners (0,0,0), (1,0,0), (0,1,0) give (1,0,0) ^
        // (0,1,0) = (0,0,1), and swapping two corners flips it.
        const Point3 n = Normalize((b - a) ^ (c - a));
        faceNormals_[f] = n;
        // Unit normals are summed, so a large face weighs no more than a small one in the vertex
        // normal.
        for (int k = 0; k < 3; ++k) vertNormals_[face.v[k]] += n;
    }
    for (Point3& n : vertNormals_) n = Normalize(n);
    normalsBuilt_ = true;
}

// The count is clamped to 0..100. Shrinking discards the channels past the end with their content;
// added entries start without support.
void Mesh::setNumMaps(int n, BOOL keep) {
    n = std::clamp(n, 0, MAX_MESHMAPS);
    if (!keep) maps.clear();
    maps.resize(n);
}

BOOL Mesh::mapSupport(int ch) const {
    return ch >= 0 && ch < getNumMaps() && maps[ch].support ? TRUE : FALSE;
}

void Mesh::setMapSupport(int ch, BOOL support) {
    if (!validChannel(ch)) return;
    if (!support) {
        // The entry is reset rather than erased, so higher channels keep their numbers.
        if (ch < getNumMaps()) maps[ch] = MeshMap();
        return;
    }
    // Channels skipped over are created without support: turning on channel 3 in an empty list
    // adds 0, 1 and 2 switched off.
    if (ch >= getNumMaps()) maps.resize(ch + 1);
    // A channel that is already on keeps its content.
    if (maps[ch].support) return;
    fillDefaultChannel(*this, ch, maps[ch]);
}

// Null means either no support or no map vertices. The pointer refers into the channel's own
// vector, so it must not be kept across a call that resizes the channel.
UVVert* Mesh::mapVerts(int ch) {
    return mapSupport(ch) && !maps[ch].tv.empty() ? maps[ch].tv.data() : nullptr;
}

TVFace* Mesh::mapFaces(int ch) {
    return mapSupport(ch) && !maps[ch].tf.empty() ? maps[ch].tf.data() : nullptr;
}

int Mesh::getNumMapVerts(int ch) const { return mapSupport(ch) ? maps[ch].getNumVerts() : 0; }

// Map faces are not adjusted. After shrinking, some may refer to map vertices that are gone, and
// Save then leaves the channel out.
void Mesh::setNumMapVerts(int ch, int n, BOOL keep) {
    if (!mapSupport(ch)) return;
    if (n < 0) n = 0;
    if (keep) maps[ch].tv.resize(n);
    else maps[ch].tv.assign(n, UVVert());
}

void Mesh::ApplyMapper(const UVWMapper& mapper, int ch) {
    if (!validChannel(ch)) return;
    // Must come before the reference below is taken, because turning support on can reallocate
    // maps.
    setMapSupport(ch, TRUE);
    MeshMap& map = maps[ch];
    map.tv.assign(3 * faces.size(), UVVert());
    map.tf.resize(faces.size());
    for (size_t f = 0; f < faces.size(); ++f) {
        for (int k = 0; k < 3; ++k) {
            const DWORD v = faces[f].v[k];
            const Point3 p = v < verts.size() ? verts[v] : Point3();
            map.tv[3 * f + k] = mapper.MapPoint(p);
        }
        // Corner k of face f owns map vertex 3 * f + k, so face 2 gets 6, 7 and 8. Faces that
        // share a mesh vertex therefore share no map vertex.
        const DWORD b = static_cast<DWORD>(3 * f);
        map.tf[f] = TVFace(b, b + 1, b + 2);
    }
}

void Mesh::DeepCopy(const Mesh* src, ChannelMask channels) {
    if (!src || src == this) return;
    if (channels & GEOM_CHANNEL) {
        verts = src->verts;
        numVerts = src->numVerts;
        // The destination's own selection is resized here; the source's replaces it only when
        // SELECT_CHANNEL is also asked for, which is why that step comes after geometry and
        // topology.
        vertSel.SetSize(numVerts, TRUE);
    }
    if (channels & TOPO_CHANNEL) {
        // Faces come with everything that is kept per face.
        faces = src->faces;
        numFaces = src->numFaces;
        faceSel.SetSize(numFaces, TRUE);
        edgeSel.SetSize(3 * numFaces, TRUE);
    }
    if (channels & SELECT_CHANNEL) {
        vertSel = src->vertSel;
        faceSel = src->faceSel;
        edgeSel = src->edgeSel;
    }
    if (channels & SUBSEL_TYPE_CHANNEL) selLevel = src->selLevel;
    if (channels & (TEXMAP_CHANNEL | VERTCOLOR_CHANNEL)) {
        // A wanted channel becomes the source's, also when the source lacks it.
        const size_t n = std::max(maps.size(), src->maps.size());
        // The larger of the two sizes keeps destination channels that the mask does not cover.
        // With VERTCOLOR_CHANNEL alone, for example, channels 1 and up survive untouched.
        maps.resize(n);
        for (size_t ch = 0; ch < n; ++ch) {
            const bool wanted = ch == 0 ? (channels & VERTCOLOR_CHANNEL) != 0
                                        : (channels & TEXMAP_CHANNEL) != 0;
            if (wanted) maps[ch] = ch < src->maps.size() ? src->maps[ch] : MeshMap();
        }
        // With both masks set no destination channel is to be kept, so the list also takes the
        // source's length: 5 channels copied from a source with 2 end up as 2, not as 2 plus 3
        // empty ones.
        if ((channels & TEXMAP_CHANNEL) && (channels & VERTCOLOR_CHANNEL)) maps.resize(src->maps.size());
    }
    InvalidateGeomCache();
    InvalidateTopologyCache();
}

// ---------------------------------------------------------------------------------
// Scene-file chunks. A mesh is a sequence of chunks at the caller's level:
//
//   kChunkVersion   ULONG 1, ULONG number of kChunkMap chunks
//   kChunkVerts     ULONG n, n x (float x, y, z)
//   kChunkFaces     ULONG n, n x (DWORD v0, v1, v2, smGroup, flags)
//   kChunkVertSel   ULONG bits, (bits + 7) / 8 bytes, bit i = byte i/8 bit i%8
//   kChunkFaceSel   as kChunkVertSel, numFaces bits
//   kChunkEdgeSel   as kChunkVertSel, 3 * numFaces bits
//   kChunkSelLevel  DWORD
//   kChunkMap       one per supported channel: ULONG ch, ULONG nv, nv x (float u, v, w),
//                   ULONG nf, nf x (DWORD t0, t1, t2)
//
// All chunks but the maps are required, and the version chunk says how many map
// chunks follow, so a stream cut anywhere is noticed. Every length is checked
// against the counts before anything is allocated, so a count can never ask for
// more than the chunk holds. Unknown chunk ids are skipped.

namespace {

constexpr USHORT kChunkVersion = 0x0100;
constexpr USHORT kChunkVerts = 0x0110;
constexpr USHORT kChunkFaces = 0x0120;
constexpr USHORT kChunkVertSel = 0x0130;
constexpr USHORT kChunkFaceSel = 0x0131;
constexpr USHORT kChunkEdgeSel = 0x0132;
constexpr USHORT kChunkSelLevel = 0x0140;
constexpr USHORT kChunkMap = 0x0150;
constexpr ULONG kFormatVersion = 1;
// The largest positive int, because accepted counts are converted to int for the mesh.
constexpr ULONG kMaxCount = 0x7FFFFFFF;

// Vertices, faces and map channels are copied as whole arrays: on this
// little-endian host their memory is exactly the chunks' layout.
static_assert(std::endian::native == std::endian::little);
// These sizes are part of the file layout. Adding a member to one of these classes stops the build
// here instead of silently changing what is written.
static_assert(sizeof(Point3) == 12 && sizeof(UVVert) == 12 && std::is_trivially_copyable_v<Point3>);
static_assert(sizeof(Face) == 20 && std::is_trivially_copyable_v<Face>);
static_assert(sizeof(TVFace) == 12 && std::is_trivially_copyable_v<TVFace>);

// The lowest bit index goes into the lowest bit of each byte, and unused high bits of the last
// byte are zero. With n = 10 two bytes are written, and bits 8 and 9 become bits 0 and 1 of the
// second.
void writeBits(ChunkDataWriter& w, const BitArray& b, int n) {
    w.U32(static_cast<ULONG>(n));
    for (int i = 0; i < n; i += 8) {
        BYTE byte = 0;
        for (int j = 0; j < 8 && i + j < n; ++j)
            if (b[i + j]) byte |= static_cast<BYTE>(1u << j);
        w.Bytes(&byte, 1);
    }
}

bool finite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// count items of itemSize bytes after `before` bytes fill exactly `left` bytes.
bool countFits(ULONG count, size_t before, size_t itemSize, size_t left) {
    // Dividing the available bytes avoids a product of count and item size that could overflow.
    // For 12-byte items, 24 bytes left accept only a count of 2, while 30 bytes left accept no
    // count because 6 would remain.
    if (count > kMaxCount) return false;
    return left >= before && (left - before) / itemSize == count && (left - before) % itemSize == 0;
}

bool readBits(ChunkDataReader& r, BitArray* out) {
    ULONG n;
    // The byte length must match exactly, before the bit array is sized: 10 bits need (10 + 7) / 8
    // = 2 bytes, and 1 or 3 are refused.
    if (!r.U32(&n) || n > kMaxCount || r.Left() != (static_cast<size_t>(n) + 7) / 8) return false;
    out->SetSize(static_cast<int>(n));
    for (ULONG i = 0; i < n; i += 8) {
        BYTE byte;
        if (!r.Byte(&byte)) return false;
        for (ULONG j = 0; j < 8 && i + j < n; ++j)
            if (byte & (1u << j)) out->Set(static_cast<int>(i + j));
    }
    return true;
}

// Used by Save to choose channels and by Load to accept them, so both sides apply the same rule. A
// channel without map vertices passes only if the mesh has no faces.
bool channelInStep(const MeshMap& map, int numFaces) {
    if (map.getNumFaces() != numFaces) return false;
    const auto nv = static_cast<DWORD>(map.getNumVerts());
    for (const TVFace& tf : map.tf)
        if (tf.t[0] >= nv || tf.t[1] >= nv || tf.t[2] >= nv) return false;
    return true;
}

}  // namespace

IOResult Mesh::Save(ISave* isave) {
    if (!isave) return IO_ERROR;
    // The counts and the arrays are public and can drift apart. The chunks take their count from
    // one and their data from the other, so a mismatch is refused before anything is written.
    if (numVerts != static_cast<int>(verts.size()) || numFaces != static_cast<int>(faces.size()))
        return IO_ERROR;
    ChunkDataWriter w(isave);
    ULONG mapChunks = 0;
    // Must use the same test as the writing loop further down; Load rejects the stream when this
    // number differs from the map chunks it finds.
    for (int ch = 0; ch < getNumMaps(); ++ch)
        if (maps[ch].support && channelInStep(maps[ch], numFaces)) ++mapChunks;
    w.Begin(kChunkVersion);
    w.U32(kFormatVersion);
    w.U32(mapChunks);
    w.End();
    w.Begin(kChunkVerts);
    w.U32(static_cast<ULONG>(numVerts));
    w.Bytes(verts.data(), verts.size() * sizeof(Point3));
    w.End();
    w.Begin(kChunkFaces);
    w.U32(static_cast<ULONG>(numFaces));
    w.Bytes(faces.data(), faces.size() * sizeof(Face));
    w.End();
    // Selections are written at the sizes the counts give them.
    w.Begin(kChunkVertSel);
    writeBits(w, vertSel, numVerts);
    w.End();
    w.Begin(kChunkFaceSel);
    writeBits(w, faceSel, numFaces);
    w.End();
    w.Begin(kChunkEdgeSel);
    writeBits(w, edgeSel, 3 * numFaces);
    w.End();
    w.Begin(kChunkSelLevel);
    w.U32(selLevel);
    w.End();
    for (int ch = 0; ch < getNumMaps(); ++ch) {
        const MeshMap& map = maps[ch];
        // A channel out of step with the faces could not be loaded back; it is left out.
        if (!map.support || !channelInStep(map, numFaces)) continue;
        w.Begin(kChunkMap);
        w.U32(static_cast<ULONG>(ch));
        w.U32(static_cast<ULONG>(map.tv.size()));
        w.Bytes(map.tv.data(), map.tv.size() * sizeof(UVVert));
        w.U32(static_cast<ULONG>(map.tf.size()));
        w.Bytes(map.tf.data(), map.tf.size() * sizeof(TVFace));
        w.End();
    }
    // The writer's state is checked once, after the last chunk, instead of after each write.
    return w.ok() ? IO_OK : IO_ERROR;
}

// Emptying the mesh first means that every error return, including the one for a null stream,
// leaves it empty.
IOResult Mesh::Load(ILoad* iload) {
    Init();
    if (!iload) return IO_ERROR;
    // Everything is read into locals and put in place only once it agrees, so the
    // order of the chunks does not matter and a failure leaves the mesh empty.
    bool ok = true, haveVersion = false, haveVerts = false, haveFaces = false, haveLevel = false;
    bool haveSel[3] = {false, false, false};
    ULONG mapChunks = 0, mapsRead = 0;
    std::vector<Point3> pts;
    std::vector<Face> fs;
    BitArray sel[3];   // vertex, face, edge
    DWORD level = 0;
    std::vector<MeshMap> loadedMaps;
    try {
        for (;;) {
            const IOResult open = iload->OpenChunk();
            if (open == IO_END) break;
            if (open != IO_OK) { ok = false; break; }
            const USHORT id = iload->CurChunkID();
            ChunkDataReader r;
            const int selIndex = id == kChunkVertSel ? 0 : id == kChunkFaceSel ? 1 : id == kChunkEdgeSel ? 2 : -1;
            const bool known = id == kChunkVersion || id == kChunkVerts || id == kChunkFaces ||
                               selIndex >= 0 || id == kChunkSelLevel || id == kChunkMap;
            // Chunks with an unknown id are not read at all; they are just opened and closed.
            if (known) ok = r.Fill(iload, iload->CurChunkLength());
            if (ok && id == kChunkVersion) {
                ULONG version;
                // The first test refuses a second version chunk, and r.Left() == 0 refuses surplus
                // bytes. The other single chunks below guard against repeats in the same way.
                ok = !haveVersion && r.U32(&version) && version == kFormatVersion && r.U32(&mapChunks) &&
                     mapChunks <= static_cast<ULONG>(MAX_MESHMAPS) && r.Left() == 0;
                haveVersion = true;
            } else if (ok && id == kChunkVerts) {
                ULONG n;
                ok = !haveVerts && r.U32(&n) && countFits(n, 0, 12, r.Left());
                // The resize runs only once countFits has tied n to the bytes present, and the
                // short-circuit in the next statement keeps a rejected count from being followed
                // by a read.
                if (ok) pts.resize(n);
                ok = ok && r.Bytes(pts.data(), pts.size() * sizeof(Point3)) &&
                     std::all_of(pts.begin(), pts.end(), [](const Point3& p) { return finite(p); });
                haveVerts = true;
            } else if (ok && id == kChunkFaces) {
                ULONG n;
                ok = !haveFaces && r.U32(&n) && countFits(n, 0, 20, r.Left());
                if (ok) fs.resize(n);
                ok = ok && r.Bytes(fs.data(), fs.size() * sizeof(Face));
                haveFaces = true;
            } else if (ok && selIndex >= 0) {
                ok = !haveSel[selIndex] && readBits(r, &sel[selIndex]);
                haveSel[selIndex] = true;
            } else if (ok && id == kChunkSelLevel) {
                ok = !haveLevel && r.U32(&level) && r.Left() == 0;
                haveLevel = true;
            } else if (ok && id == kChunkMap) {
                ULONG ch, nv, nf;
                // A channel may appear once. The vertex data must leave at least 4 bytes for the
                // face count that follows: nv = 4 needs 4 * 12 + 4 = 52 bytes left.
                ok = r.U32(&ch) && ch < static_cast<ULONG>(MAX_MESHMAPS) &&
                     (static_cast<int>(ch) >= static_cast<int>(loadedMaps.size()) || !loadedMaps[ch].support) &&
                     r.U32(&nv) && nv <= kMaxCount && static_cast<size_t>(nv) * 12 + 4 <= r.Left();
                MeshMap map;
                if (ok) {
                    map.support = true;
                    map.tv.resize(nv);
                }
                ok = ok && r.Bytes(map.tv.data(), map.tv.size() * sizeof(UVVert)) &&
                     std::all_of(map.tv.begin(), map.tv.end(), [](const Point3& p) { return finite(p); });
                // Map faces come last in the chunk, so they must fill the remainder exactly.
                ok = ok && r.U32(&nf) && countFits(nf, 0, 12, r.Left());
                if (ok) map.tf.resize(nf);
                ok = ok && r.Bytes(map.tf.data(), map.tf.size() * sizeof(TVFace));
                if (ok) {
                    // Channels may arrive in any order; gaps are filled with unsupported entries,
                    // which the checks after the loop skip.
                    if (loadedMaps.size() <= ch) loadedMaps.resize(ch + 1);
                    loadedMaps[ch] = std::move(map);
                    ++mapsRead;
                }
            }
            // Runs for rejected content too, so that the opened chunk is closed before the loop is
            // left.
            if (iload->CloseChunk() != IO_OK) ok = false;
            if (!ok) break;
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory while reading is reported like a damaged stream, through the
        // common error return below.
        ok = false;
    }

    // The pieces must agree with each other.
    ok = ok && haveVersion && haveVerts && haveFaces && haveLevel && haveSel[0] && haveSel[1] &&
         haveSel[2] && mapsRead == mapChunks;
    const int nVerts = static_cast<int>(pts.size());
    const int nFaces = static_cast<int>(fs.size());
    const auto nv = static_cast<DWORD>(nVerts);
    // Indices can be checked only now, since the face chunk may have come before the vertex chunk.
    // The same holds for the selection sizes and the map channels below.
    for (size_t f = 0; ok && f < fs.size(); ++f) ok = fs[f].v[0] < nv && fs[f].v[1] < nv && fs[f].v[2] < nv;
    const int selSize[3] = {nVerts, nFaces, 3 * nFaces};
    for (int i = 0; ok && i < 3; ++i) ok = sel[i].GetSize() == selSize[i];
    for (size_t ch = 0; ok && ch < loadedMaps.size(); ++ch)
        ok = !loadedMaps[ch].support || channelInStep(loadedMaps[ch], nFaces);
    if (!ok) return IO_ERROR;

    // These calls set the counts and drop the caches, but they also reset the arrays, so the
    // loaded data is swapped in afterwards. The channel list is still empty from Init, so
    // setNumFaces has no map faces to resize.
    setNumVerts(nVerts);
    setNumFaces(nFaces);
    verts.swap(pts);
    faces.swap(fs);
    vertSel = sel[0];
    faceSel = sel[1];
    edgeSel = sel[2];
    selLevel = level;
    maps.swap(loadedMaps);
    return IO_OK;
}
