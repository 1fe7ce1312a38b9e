// The land object's scene chunk: the terrain mesh in chunk 10.
//
// Loading builds the height query only from a mesh that loaded and passed the
// check below, so a damaged chunk can never leave a height query over a mesh that
// does not hold together; such a load ends with an empty terrain and the error.
#include <cmath>

#include "LandObject.h"

namespace {

// Every face index below the vertex count and every position finite.
bool soundTerrain(const Mesh& m) {
    if (m.numVerts != static_cast<int>(m.verts.size()) ||
        m.numFaces != static_cast<int>(m.faces.size()))
        return false;
    const auto n = static_cast<DWORD>(m.numVerts);
    for (const Face& f : m.faces)
        if (f.v[0] >= n || f.v[1] >= n || f.v[2] >= n) return false;
    for (const Point3& p : m.verts)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    return true;
}

} // namespace

void LandObject::clearTerrain() {
    mesh.Init();
    heightQuery.Clear();
    outline.NewShape();
}

IOResult LandObject::Save(ISave* isave) {
    if (!isave) return IO_ERROR;
    isave->BeginChunk(kChunkTerrainMesh);
    const IOResult saved = mesh.Save(isave);
    isave->EndChunk();
    return saved;
}

IOResult LandObject::Load(ILoad* iload) {
    clearTerrain();
    if (!iload) return IO_ERROR;
    for (;;) {
        const IOResult open = iload->OpenChunk();
        if (open == IO_END) return IO_OK;
        if (open != IO_OK) {
            clearTerrain();
            return IO_ERROR;
        }
        IOResult loaded = IO_OK;
        if (iload->CurChunkID() == kChunkTerrainMesh) {
            loaded = mesh.Load(iload);
            if (loaded == IO_OK && soundTerrain(mesh)) {
                heightQuery.Build(mesh);
            } else {
                clearTerrain();
                if (loaded == IO_OK) loaded = IO_ERROR;
            }
        }
        iload->CloseChunk();
        if (loaded != IO_OK) return loaded;
    }
}
