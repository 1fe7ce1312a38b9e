// Scene-file chunks of shapes.
#include "PolyShape.h"

#include <cmath>
#include <new>
#include <utility>

#include "../base/ChunkData.h"

namespace {

constexpr USHORT kChunkLines = 0x0200;
constexpr size_t kPointBytes = 24; // x, y, z, flags, aux1, aux2

} // namespace

IOResult PolyShape::Save(ISave* isave) const {
    if (!isave) return IO_ERROR;
    ChunkDataWriter w(isave);
    w.Begin(kChunkLines);
    w.U32(static_cast<ULONG>(lines.size()));
    for (const PolyLine& line : lines) {
        w.U32(line.flags);
        w.U32(static_cast<ULONG>(line.pts.size()));
        for (const PolyPt& pt : line.pts) {
            w.Point(pt.p);
            w.U32(pt.flags);
            w.I32(pt.aux1);
            w.I32(pt.aux2);
        }
    }
    w.End();
    return w.ok() ? IO_OK : IO_ERROR;
}

IOResult PolyShape::Load(ILoad* iload) {
    NewShape();
    if (!iload) return IO_ERROR;
    std::vector<PolyLine> loaded;
    bool ok = true, seen = false;
    try {
        for (;;) {
            const IOResult open = iload->OpenChunk();
            if (open == IO_END) break;
            if (open != IO_OK) {
                ok = false;
                break;
            }
            if (iload->CurChunkID() == kChunkLines) {
                ChunkDataReader r;
                ULONG count = 0;
                ok = !seen && r.Fill(iload) && r.U32(&count) && count <= r.Left() / 8;
                seen = true;
                if (ok) loaded.resize(count);
                for (PolyLine& line : loaded) {
                    ULONG flags = 0, n = 0;
                    ok = r.U32(&flags) && r.U32(&n) && n <= r.Left() / kPointBytes;
                    if (!ok) break;
                    line.flags = flags;
                    line.SetNumPts(static_cast<int>(n));
                    for (PolyPt& pt : line.pts) {
                        LONG a1 = 0, a2 = 0;
                        ok = r.Point(&pt.p) && r.U32(&pt.flags) && r.I32(&a1) && r.I32(&a2) &&
                             std::isfinite(pt.p.x) && std::isfinite(pt.p.y) &&
                             std::isfinite(pt.p.z);
                        if (!ok) break;
                        pt.aux1 = a1;
                        pt.aux2 = a2;
                    }
                    if (!ok) break;
                }
                ok = ok && r.Left() == 0;
            }
            if (iload->CloseChunk() != IO_OK) ok = false;
            if (!ok) break;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok || !seen) return IO_ERROR;
    lines = std::move(loaded);
    numLines = static_cast<int>(lines.size());
    return IO_OK;
}
