// The renderer: scene preparation on the calling thread, then rows of pixels
// shaded by a team of host threads.
//
// Faces are kept in camera space as a corner and two edge vectors (the form the
// Moeller-Trumbore ray test reads) and binned by their screen bounding boxes into
// square tiles; a sample tests only the faces of its tile, in face order.
#include "Renderer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "platform/render/ShadeContext.h"
#include "platform/render/Texmap.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/win32/kernel/Thread.h"

namespace {

constexpr int kTile = 16;       // tile side in pixels
constexpr int kRowsPerTask = 4; // rows a thread takes at a time
constexpr float kNear = 1e-3f;  // perspective near plane, camera units
constexpr int kMaxSide = 16384;
constexpr float kPi = 3.14159265f;

struct RenderNode {
    INode* node;
    Texmap* map; // null: the wire colour
    AColor wire;
    Matrix3 objToWorld, worldToObj;
};

struct RenderFace {
    Point3 v0, e1, e2; // camera space
    Point3 normal;     // unit, camera space
    int node;          // index into the render nodes
};

AColor WireColor(COLORREF c) {
    return AColor(GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f, 1.0f);
}

float Clamp01(float v) {
    if (!(v > 0.0f)) return 0.0f; // below 0 or NaN
    return v > 1.0f ? 1.0f : v;
}

std::uint8_t To8(float v) {
    return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0f));
}

// The mesh a node's object gives at t: its own or that of its conversion to a
// triangle object (copied, the conversion deleted). False when it gives none.
bool NodeMesh(INode* node, TimeValue t, Mesh& mesh) {
    Object* obj = node->EvalWorldState(t).obj;
    if (!obj) return false;
    if (obj->IsSubClassOf(triObjectClassID)) {
        mesh = static_cast<TriObject*>(obj)->GetMesh();
        return true;
    }
    if (!obj->CanConvertToType(triObjectClassID)) return false;
    Object* converted = obj->ConvertToType(t, triObjectClassID);
    if (!converted) return false;
    auto* tri = dynamic_cast<TriObject*>(converted);
    if (tri) mesh = tri->GetMesh();
    if (converted != obj) converted->DeleteThis();
    return tri != nullptr;
}

template <class F> void ForEachVisibleMeshNode(Scene& scene, TimeValue t, F&& f) {
    ForEachNode(scene.GetRootNode(), [&](INode* n) {
        if (n == scene.GetRootNode() || n->IsHidden()) return;
        Mesh mesh;
        if (NodeMesh(n, t, mesh)) f(n, mesh);
    });
}

bool Finite(const Point3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

struct Prepared {
    std::vector<RenderNode> nodes;
    std::vector<RenderFace> faces;
    int tilesX = 0, tilesY = 0;
    std::vector<int> tileStart; // tilesX * tilesY + 1 offsets into tileFaces
    std::vector<int> tileFaces;
};

void Prepare(Scene& scene, const ViewCamera& cam, TimeValue t, Prepared& out) {
    const Matrix3& worldToCam = cam.WorldToView();
    const int width = cam.Width(), height = cam.Height();
    // Maps first: their update may rebuild what they read.
    ForEachNode(scene.GetRootNode(), [&](INode* n) {
        if (auto* map = dynamic_cast<Texmap*>(n->GetMtl())) {
            Interval valid = FOREVER;
            map->Update(t, valid);
        }
    });
    std::vector<int> faceTiles; // per face: first and last tile column, first and last row
    ForEachVisibleMeshNode(scene, t, [&](INode* n, const Mesh& mesh) {
        RenderNode rn{n, dynamic_cast<Texmap*>(n->GetMtl()), WireColor(n->GetWireColor()),
                      n->GetObjectTM(t), Matrix3()};
        rn.worldToObj = Inverse(rn.objToWorld);
        const Matrix3 objToCam = rn.objToWorld * worldToCam;
        const int nodeIndex = static_cast<int>(out.nodes.size());
        out.nodes.push_back(rn);
        std::vector<Point3> cv(mesh.numVerts);
        for (int v = 0; v < mesh.numVerts; ++v)
            cv[v] = mesh.verts[v] * objToCam;
        for (int f = 0; f < mesh.numFaces; ++f) {
            const Face& mf = mesh.faces[f];
            if (mf.v[0] >= cv.size() || mf.v[1] >= cv.size() || mf.v[2] >= cv.size()) continue;
            const Point3 a = cv[mf.v[0]], b = cv[mf.v[1]], c = cv[mf.v[2]];
            if (!Finite(a) || !Finite(b) || !Finite(c)) continue;
            Point3 sa, sb, sc;
            if (!cam.ViewToScreen(a, sa) || !cam.ViewToScreen(b, sb) || !cam.ViewToScreen(c, sc))
                continue;
            const float sx[3] = {sa.x, sb.x, sc.x}, sy[3] = {sa.y, sb.y, sc.y};
            const float minX = std::min({sx[0], sx[1], sx[2]}),
                        maxX = std::max({sx[0], sx[1], sx[2]});
            const float minY = std::min({sy[0], sy[1], sy[2]}),
                        maxY = std::max({sy[0], sy[1], sy[2]});
            if (!(maxX >= 0.0f && maxY >= 0.0f && minX < width && minY < height)) continue;
            const Point3 e1 = b - a, e2 = c - a;
            const Point3 n3 = CrossProd(e1, e2);
            const float len = Length(n3);
            if (!(len > 0.0f)) continue; // degenerate: no ray meets it
            out.faces.push_back(RenderFace{a, e1, e2, n3 / len, nodeIndex});
            const int tw = (width + kTile - 1) / kTile, th = (height + kTile - 1) / kTile;
            faceTiles.push_back(std::clamp(static_cast<int>(std::floor(minX)) / kTile, 0, tw - 1));
            faceTiles.push_back(std::clamp(static_cast<int>(std::floor(maxX)) / kTile, 0, tw - 1));
            faceTiles.push_back(std::clamp(static_cast<int>(std::floor(minY)) / kTile, 0, th - 1));
            faceTiles.push_back(std::clamp(static_cast<int>(std::floor(maxY)) / kTile, 0, th - 1));
        }
    });
    out.tilesX = (width + kTile - 1) / kTile;
    out.tilesY = (height + kTile - 1) / kTile;
    const size_t tiles = static_cast<size_t>(out.tilesX) * out.tilesY;
    // Counting sort of the faces into their tiles, in face order within a tile.
    std::vector<int> count(tiles + 1, 0);
    for (size_t f = 0; f < out.faces.size(); ++f)
        for (int ty = faceTiles[4 * f + 2]; ty <= faceTiles[4 * f + 3]; ++ty)
            for (int tx = faceTiles[4 * f]; tx <= faceTiles[4 * f + 1]; ++tx)
                ++count[static_cast<size_t>(ty) * out.tilesX + tx + 1];
    for (size_t i = 0; i < tiles; ++i)
        count[i + 1] += count[i];
    out.tileStart = count;
    out.tileFaces.resize(count[tiles]);
    for (size_t f = 0; f < out.faces.size(); ++f)
        for (int ty = faceTiles[4 * f + 2]; ty <= faceTiles[4 * f + 3]; ++ty)
            for (int tx = faceTiles[4 * f]; tx <= faceTiles[4 * f + 1]; ++tx)
                out.tileFaces[count[static_cast<size_t>(ty) * out.tilesX + tx]++] =
                    static_cast<int>(f);
}

// The nearest face the ray meets among the tile's (-1 for none) and its distance
// along the ray; with `ahead` only meetings in front of the origin count.
int Nearest(const Prepared& p, int tile, const Point3& o, const Point3& d, bool ahead,
            float& bestT) {
    int best = -1;
    bestT = INFINITY;
    for (int k = p.tileStart[tile]; k < p.tileStart[tile + 1]; ++k) {
        const int fi = p.tileFaces[k];
        const RenderFace& f = p.faces[fi];
        const Point3 pv = CrossProd(d, f.e2);
        const float det = DotProd(f.e1, pv);
        if (det == 0.0f || !std::isfinite(det)) continue;
        const float inv = 1.0f / det;
        const Point3 tv = o - f.v0;
        const float u = DotProd(tv, pv) * inv;
        if (u < 0.0f || u > 1.0f) continue;
        const Point3 qv = CrossProd(tv, f.e1);
        const float v = DotProd(d, qv) * inv;
        if (v < 0.0f || u + v > 1.0f) continue;
        const float t = DotProd(f.e2, qv) * inv;
        if ((ahead && t < 0.0f) || !(t < bestT)) continue;
        bestT = t;
        best = fi;
    }
    return best;
}

struct Shader {
    const Prepared& prep;
    const ViewCamera& cam;
    const RenderSettings& settings;
    Point3 lightCam;                    // unit, towards the light
    std::vector<ShadeContext> contexts; // per node: camera and node set, copied per sample

    AColor Sample(float sx, float sy) {
        // The camera's ray, in its view space (the shading contexts' camera space).
        Point3 ow, dw;
        cam.ScreenRay(sx, sy, ow, dw);
        const Point3 o = ow * cam.WorldToView(), d = VectorTransform(cam.WorldToView(), dw);
        const int tx = std::clamp(static_cast<int>(sx) / kTile, 0, prep.tilesX - 1);
        const int ty = std::clamp(static_cast<int>(sy) / kTile, 0, prep.tilesY - 1);
        float t = 0.0f;
        const int fi =
            Nearest(prep, ty * prep.tilesX + tx, o, d, cam.GetKind() == ViewCamera::Perspective, t);
        if (fi < 0) return settings.background;
        const RenderFace& f = prep.faces[fi];
        const RenderNode& rn = prep.nodes[f.node];
        AColor c = rn.wire;
        if (rn.map) {
            ShadeContext sc = contexts[f.node];
            sc.SetPoint(o + d * t);
            c = rn.map->EvalColor(sc);
        }
        c = AColor(Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), 1.0f);
        if (!settings.lighting) return c;
        Point3 n = f.normal;
        if (DotProd(n, d) > 0.0f) n = -n;
        const float shade = 0.45f + 0.55f * std::max(0.0f, DotProd(n, lightCam));
        return AColor(c.r * shade, c.g * shade, c.b * shade, 1.0f);
    }

    void Row(int y, std::uint8_t* out) {
        const int n = settings.samplesPerSide;
        const float step = 1.0f / static_cast<float>(n);
        const float weight = 1.0f / static_cast<float>(n * n);
        for (int x = 0; x < cam.Width(); ++x) {
            float r = 0.0f, g = 0.0f, b = 0.0f;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const AColor c =
                        Sample(static_cast<float>(x) + (static_cast<float>(i) + 0.5f) * step,
                               static_cast<float>(y) + (static_cast<float>(j) + 0.5f) * step);
                    r += c.r;
                    g += c.g;
                    b += c.b;
                }
            out[4 * x + 0] = To8(r * weight);
            out[4 * x + 1] = To8(g * weight);
            out[4 * x + 2] = To8(b * weight);
            out[4 * x + 3] = 255;
        }
    }
};

} // namespace

Box3 RenderableBounds(Scene& scene, TimeValue t) {
    Box3 box;
    ForEachVisibleMeshNode(scene, t, [&](INode* n, const Mesh& mesh) {
        const Matrix3 tm = n->GetObjectTM(t);
        for (int v = 0; v < mesh.numVerts; ++v)
            if (const Point3 p = mesh.verts[v] * tm; Finite(p)) box += p;
    });
    return box;
}

bool RenderScene(Scene& scene, const ViewCamera& camera, const RenderSettings& settings,
                 RgbaImage& image, RenderStats& stats, std::string& error) {
    if (camera.Width() < 1 || camera.Width() > kMaxSide || camera.Height() < 1 ||
        camera.Height() > kMaxSide) {
        error = "the image size must lie in 1 .. 16384 on each side";
        return false;
    }
    if (settings.threads < 1 || settings.threads > 256) {
        error = "the thread count must lie in 1 .. 256";
        return false;
    }
    if (settings.samplesPerSide < 1 || settings.samplesPerSide > 4) {
        error = "the samples per pixel side must lie in 1 .. 4";
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    Prepared prep;
    RgbaImage out;
    try {
        Prepare(scene, camera, settings.time, prep);
        out.width = camera.Width();
        out.height = camera.Height();
        out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the image or the scene";
        return false;
    }

    Shader shader{prep,
                  camera,
                  settings,
                  Normalize(VectorTransform(camera.WorldToView(), Point3(-0.4f, 0.5f, 1.0f))),
                  {}};
    for (const RenderNode& rn : prep.nodes) {
        ShadeContext sc;
        sc.SetCameraToWorld(camera.ViewToWorld());
        sc.SetNode(rn.node, settings.time, rn.objToWorld, rn.worldToObj);
        shader.contexts.push_back(sc);
    }

    std::atomic<int> nextRow{0};
    auto work = [&] {
        for (;;) {
            const int y0 = nextRow.fetch_add(kRowsPerTask, std::memory_order_relaxed);
            if (y0 >= out.height) return;
            for (int y = y0; y < std::min(y0 + kRowsPerTask, out.height); ++y)
                shader.Row(y, &out.rgba[static_cast<size_t>(y) * out.width * 4]);
        }
    };
    {
        // Shading runs on render threads only: when the render returns, no thread
        // of it holds anything of the maps' (their per-thread state ends with it).
        std::vector<std::unique_ptr<HostThread>> team;
        for (int i = 0; i < settings.threads; ++i)
            team.push_back(std::make_unique<HostThread>(work));
        for (auto& th : team)
            th->Join();
    }
    const auto end = std::chrono::steady_clock::now();
    stats.samples = static_cast<long long>(out.width) * out.height * settings.samplesPerSide *
                    settings.samplesPerSide;
    stats.seconds = std::chrono::duration<double>(end - start).count();
    stats.threads = settings.threads;
    stats.faces = static_cast<int>(prep.faces.size());
    image = std::move(out);
    return true;
}
