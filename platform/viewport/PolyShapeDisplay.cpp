// The shape's viewport member (declared in platform/mesh/PolyShape.h).
#include <vector>

#include "GraphicsWindow.h"
#include "platform/mesh/PolyShape.h"

void PolyShape::Render(GraphicsWindow* gw, Material* ma, RECT* rp, int compFlags, int numMat) {
    if (!gw) return;
    GWCall call(GWCall::ShapeRender);
    call.value = static_cast<int>(lines.size());
    call.count = numMat;
    call.damage = rp != nullptr;
    gw->Record(std::move(call));
    gw->ClipTo(rp);
    std::vector<Point3> pts;
    for (const PolyLine& line : lines) {
        // One buffer serves all lines, so it must be emptied first or each line would also draw
        // the points of those before it.
        pts.clear();
        for (const PolyPt& p : line.pts)
            pts.push_back(p.p);
        // A line without points is passed over, though the recorded value still counts it.
        if (!pts.empty())
            gw->polyline(static_cast<int>(pts.size()), pts.data(), nullptr, line.IsClosed(),
                         nullptr);
    }
    // Lifts the clip to rp.
    gw->ClipTo(nullptr);
}
