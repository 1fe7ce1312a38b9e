// Shapes as polylines: a PolyShape is a list of PolyLines, each a list of PolyPts
// with a closed state.
#pragma once

#include <vector>

#include "../base/IOChunks.h"
#include "../base/MaxTypes.h"
#include "../geom/Point3.h"

class GraphicsWindow;
class Material;
struct RECT;

// Stores a shape as nested vectors of plain values, so copying a PolyShape copies its lines and
// points. Each container keeps a public count beside its vector, and the methods that resize the
// vector update the count in the same step; code that resizes pts or lines directly has to do so
// too. Closing a line sets a flag bit and adds no point.
constexpr DWORD POLYLINE_CLOSED = 1u << 0;

class PolyPt {
public:
    Point3 p;
    DWORD flags = 0;
    int aux1 = 0;
    int aux2 = 0;
    PolyPt() = default;
    PolyPt(Point3 ip, DWORD f = 0, int a1 = 0, int a2 = 0) : p(ip), flags(f), aux1(a1), aux2(a2) {}
    bool operator==(const PolyPt& o) const {
        return p == o.p && flags == o.flags && aux1 == o.aux1 && aux2 == o.aux2;
    }
};

class PolyLine {
public:
    int numPts = 0;
    std::vector<PolyPt> pts;
    DWORD flags = 0;

    void Init() { numPts = 0; pts.clear(); flags = 0; }
    BOOL IsClosed() const { return (flags & POLYLINE_CLOSED) ? TRUE : FALSE; }
    void Close() { flags |= POLYLINE_CLOSED; }
    void Open() { flags &= ~POLYLINE_CLOSED; }
    // A negative n counts as 0. Growing appends default points; shrinking drops points from the
    // end.
    void SetNumPts(int n) { if (n < 0) n = 0; pts.resize(n); numPts = n; }
    void Append(const PolyPt& p) { pts.push_back(p); numPts = static_cast<int>(pts.size()); }
    PolyPt& operator[](int i) { return pts[i]; }
    const PolyPt& operator[](int i) const { return pts[i]; }
    bool operator==(const PolyLine& o) const { return flags == o.flags && pts == o.pts; }
};

class PolyShape {
public:
    int numLines = 0;
    std::vector<PolyLine> lines;

    // Empties the shape.
    void NewShape() { lines.clear(); numLines = 0; }
    void Init() { NewShape(); }
    void Append(const PolyLine& l) { lines.push_back(l); numLines = static_cast<int>(lines.size()); }
    // The reference points into lines, so it holds only until the next Append or NewLine, which
    // may reallocate.
    PolyLine& NewLine() { lines.emplace_back(); numLines = static_cast<int>(lines.size()); return lines.back(); }
    PolyLine& operator[](int i) { return lines[i]; }
    const PolyLine& operator[](int i) const { return lines[i]; }
    bool operator==(const PolyShape& o) const { return lines == o.lines; }

    // Scene-file chunks of the stand-in's own format, at the caller's chunk level:
    // one chunk holding the line count, then per line its flags, point count and
    // points (x, y, z, flags, aux1, aux2). Load answers IO_ERROR, leaving the shape
    // empty, for a missing or repeated chunk, counts that disagree with the chunk's
    // length or a point that is not finite; it never reads past a chunk's end.
    IOResult Save(ISave* isave) const;
    IOResult Load(ILoad* iload);

    // Draws every line through gw's transform in its line colour (closed lines with
    // their closing segment), within rp when given; while gw picks, the lines are
    // tested against its hit region instead. Defined by the viewport layer
    // (platform/viewport/PolyShapeDisplay.cpp).
    void Render(GraphicsWindow* gw, Material* ma, RECT* rp, int compFlags, int numMat);
};
