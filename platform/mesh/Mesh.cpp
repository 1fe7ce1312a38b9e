// The host's triangle mesh: storage, resizing, caches, face deletion, map channels
// the deep copy and the scene-file chunks.
#include "Mesh.h"

#include <algorithm>

#include "UVWMapper.h"

namespace {

bool validChannel(int ch) { return ch >= 0 && ch < MAX_MESHMAPS; }

// Default content of a freshly created channel: white colours in channel 0, the
// vertex positions in the texture channels; one map vertex per mesh vertex.
void fillDefaultChannel(const Mesh& m, int ch, MeshMap& map) {
    map.support = true;
    map.tv.assign(m.verts.begin(), m.verts.end());
    if (ch == 0) std::fill(map.tv.begin(), map.tv.end(), UVVert(1.0f, 1.0f, 1.0f));
    map.tf.resize(m.faces.size());
    for (size_t f = 0; f < m.faces.size(); ++f)
        map.tf[f] = TVFace(m.faces[f].v[0], m.faces[f].v[1], m.faces[f].v[2]);
}

}  // namespace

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
    edgeSel.SetSize(3 * n, keep);
    // Supported channels keep one map face per face.
    for (MeshMap& map : maps) {
        if (!map.support) continue;
        if (keep) map.tf.resize(n);
        else map.tf.assign(n, TVFace());
    }
    InvalidateTopologyCache();
    return TRUE;
}

void Mesh::DeleteFaceSet(const BitArray& set, BitArray* isoVertsOut) {
    std::vector<Face> keptFaces;
    keptFaces.reserve(faces.size());
    BitArray newFaceSel, newEdgeSel;
    int kept = 0;
    for (int f = 0; f < numFaces; ++f)
        if (!set[f]) ++kept;
    newFaceSel.SetSize(kept);
    newEdgeSel.SetSize(3 * kept);
    std::vector<std::vector<TVFace>> keptMapFaces(maps.size());
    int j = 0;
    for (int f = 0; f < numFaces; ++f) {
        if (set[f]) continue;
        keptFaces.push_back(faces[f]);
        if (faceSel[f]) newFaceSel.Set(j);
        for (int k = 0; k < 3; ++k)
            if (edgeSel[f * 3 + k]) newEdgeSel.Set(j * 3 + k);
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
        isoVertsOut->SetAll();
        for (const Face& face : faces)
            for (int k = 0; k < 3; ++k)
                if (face.v[k] < static_cast<DWORD>(numVerts)) isoVertsOut->Clear(static_cast<int>(face.v[k]));
    }
    InvalidateTopologyCache();
}

void Mesh::DeleteIsoVerts() {
    std::vector<char> used(numVerts, 0);
    for (const Face& face : faces)
        for (int k = 0; k < 3; ++k)
            if (face.v[k] < static_cast<DWORD>(numVerts)) used[face.v[k]] = 1;
    std::vector<DWORD> newIndex(numVerts, 0);
    int n = 0;
    for (int i = 0; i < numVerts; ++i)
        if (used[i]) newIndex[i] = static_cast<DWORD>(n++);
    if (n == numVerts) return;
    std::vector<Point3> keptVerts;
    keptVerts.reserve(n);
    BitArray newSel(n);
    for (int i = 0; i < numVerts; ++i) {
        if (!used[i]) continue;
        if (vertSel[i]) newSel.Set(static_cast<int>(keptVerts.size()));
        keptVerts.push_back(verts[i]);
    }
    for (Face& face : faces)
        for (int k = 0; k < 3; ++k)
            if (face.v[k] < static_cast<DWORD>(numVerts)) face.v[k] = newIndex[face.v[k]];
    verts.swap(keptVerts);
    numVerts = n;
    vertSel = newSel;
    InvalidateGeomCache();
    InvalidateTopologyCache();
}

void Mesh::InvalidateGeomCache() {
    boxValid_ = false;
    normalsBuilt_ = false;
    faceNormals_.clear();
    vertNormals_.clear();
}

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
        if (face.v[0] >= verts.size() || face.v[1] >= verts.size() || face.v[2] >= verts.size())
            continue;
        const Point3& a = verts[face.v[0]];
        const Point3& b = verts[face.v[1]];
        const Point3& c = verts[face.v[2]];
        const Point3 n = Normalize((b - a) ^ (c - a));
        faceNormals_[f] = n;
        for (int k = 0; k < 3; ++k) vertNormals_[face.v[k]] += n;
    }
    for (Point3& n : vertNormals_) n = Normalize(n);
    normalsBuilt_ = true;
}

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
        if (ch < getNumMaps()) maps[ch] = MeshMap();
        return;
    }
    if (ch >= getNumMaps()) maps.resize(ch + 1);
    // A channel that is already on keeps its content.
    if (maps[ch].support) return;
    fillDefaultChannel(*this, ch, maps[ch]);
}

UVVert* Mesh::mapVerts(int ch) {
    return mapSupport(ch) && !maps[ch].tv.empty() ? maps[ch].tv.data() : nullptr;
}

TVFace* Mesh::mapFaces(int ch) {
    return mapSupport(ch) && !maps[ch].tf.empty() ? maps[ch].tf.data() : nullptr;
}

int Mesh::getNumMapVerts(int ch) const { return mapSupport(ch) ? maps[ch].getNumVerts() : 0; }

void Mesh::setNumMapVerts(int ch, int n, BOOL keep) {
    if (!mapSupport(ch)) return;
    if (n < 0) n = 0;
    if (keep) maps[ch].tv.resize(n);
    else maps[ch].tv.assign(n, UVVert());
}

void Mesh::ApplyMapper(const UVWMapper& mapper, int ch) {
    if (!validChannel(ch)) return;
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
        const DWORD b = static_cast<DWORD>(3 * f);
        map.tf[f] = TVFace(b, b + 1, b + 2);
    }
}

void Mesh::DeepCopy(const Mesh* src, ChannelMask channels) {
    if (!src || src == this) return;
    if (channels & GEOM_CHANNEL) {
        verts = src->verts;
        numVerts = src->numVerts;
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
        if (maps.size() < src->maps.size()) maps.resize(src->maps.size());
        for (size_t ch = 0; ch < src->maps.size(); ++ch) {
            const bool wanted = ch == 0 ? (channels & VERTCOLOR_CHANNEL) != 0
                                        : (channels & TEXMAP_CHANNEL) != 0;
            if (wanted) maps[ch] = src->maps[ch];
        }
    }
    InvalidateGeomCache();
    InvalidateTopologyCache();
}

IOResult Mesh::Save(ISave* isave) { return IO_ERROR; }

IOResult Mesh::Load(ILoad* iload) {
    Init();
    return IO_ERROR;
}
