// Scene-file chunks of shapes.
#include "PolyShape.h"

#include <cmath>
#include <utility>

#include "../base/ChunkData.h"

namespace {

constexpr USHORT kChunkLines = 0x0200;
// Six fields of four bytes. Save writes them in this order and Load divides the bytes left by this
// size, so a change to the point layout must change all three together.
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
    // Lines are parsed into a local list, so a chunk that fails halfway leaves the shape as empty
    // as NewShape just made it.
    std::vector<PolyLine> loaded;
    const IOResult result = ReadSingleChunk(iload, kChunkLines, [&](ChunkDataReader& r) {
        ULONG count = 0;
        // A line takes at least 8 bytes, its flags and its point count. With 40 bytes left a count
        // of 6 is refused before resize allocates anything.
        if (!r.U32(&count) || count > r.Left() / 8) return false;
        loaded.resize(count);
        for (PolyLine& line : loaded) {
            ULONG flags = 0, n = 0;
            if (!r.U32(&flags) || !r.U32(&n) || n > r.Left() / kPointBytes) return false;
            line.flags = flags;
            line.SetNumPts(static_cast<int>(n));
            for (PolyPt& pt : line.pts) {
                LONG a1 = 0, a2 = 0;
                if (!r.Point(&pt.p) || !r.U32(&pt.flags) || !r.I32(&a1) || !r.I32(&a2) ||
                    !std::isfinite(pt.p.x) || !std::isfinite(pt.p.y) || !std::isfinite(pt.p.z))
                    return false;
                pt.aux1 = a1;
                pt.aux2 = a2;
            }
        }
        // Bytes left over mean the counts disagree with the chunk's length.
        return r.Left() == 0;
    });
    if (result != IO_OK) return result;
    lines = std::move(loaded);
    numLines = static_cast<int>(lines.size());
    return IO_OK;
}
