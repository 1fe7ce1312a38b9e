// Point in polygon, segment crossing and the search for a selected node.
#include "GeometryHelpers.h"

#include <utility>
#include <vector>

#include "platform/scene/INode.h"

int PointInPolygon(const Point2& p, const Point2* pts, int count) {
    int crossings = 0;
    for (int i = 0; i < count; ++i) {
        int j = i + 1 == count ? 0 : i + 1;
        const Point2& a = pts[i];
        const Point2& b = pts[j];
        // Half-open in y: a horizontal edge never counts, and a corner on p's level
        // counts for one of its two edges only.
        if ((a.y <= p.y && p.y < b.y) || (b.y <= p.y && p.y < a.y)) {
            double t = (static_cast<double>(p.y) - a.y) / (static_cast<double>(b.y) - a.y);
            double x = a.x + (static_cast<double>(b.x) - a.x) * t;
            if (x > p.x) ++crossings;
        }
    }
    return crossings % 2;
}

namespace {

// w strictly left of the line from u to v.
bool LeftOf(const Point2& u, const Point2& v, const Point2& w) {
    return (v.x - u.x) * (w.y - u.y) - (v.y - u.y) * (w.x - u.x) > 0.0f;
}

} // namespace

bool SegmentsCross(const Point2& a0, const Point2& a1, const Point2& b0, const Point2& b1) {
    if (LeftOf(a0, a1, b0) == LeftOf(a0, a1, b1)) return false;
    if (LeftOf(b0, b1, a0) == LeftOf(b0, b1, a1)) return false;
    return true;
}

// Depth-first pre-order without recursion, so a deep hierarchy cannot exhaust the
// stack. Each level re-reads its node's child count before taking the next child.
INode* FindSelectedNode(INode* node, Object* object) {
    if (!node) return nullptr;
    std::vector<std::pair<INode*, int>> stack; // node, next child index
    if (node->Selected() && node->GetObjectRef() == object) return node;
    stack.emplace_back(node, 0);
    while (!stack.empty()) {
        auto& [parent, next] = stack.back();
        if (next >= parent->NumberOfChildren()) {
            stack.pop_back();
            continue;
        }
        INode* child = parent->GetChildNode(next++);
        if (!child) continue;
        if (child->Selected() && child->GetObjectRef() == object) return child;
        stack.emplace_back(child, 0);
    }
    return nullptr;
}
