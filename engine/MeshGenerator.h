// Records of the advancing-front mesh generator.
#pragma once

#include <vector>

#include "platform/geom/Point2.h"

// One vertex of the generator.
struct GenVertex {
    Point2 pos;          // world XY
    int tris[32];        // triangles that use this vertex, in registration order
    int triCount = 0;    // used entries of tris
    bool active = true;  // on the front, not yet taken or merged away
    float priority = 0;  // world XY distance from the generator's centre

    GenVertex() = default;
    GenVertex(float x, float y) : pos(x, y) {}
    // Appends t while triCount is below 17, else does nothing.
    void AddTriangleRef(int t);
};

// One triangle of the generator: v0, v1, v2 counter-clockwise, id 1-based.
struct GenTriangle {
    int v0 = 0, v1 = 0, v2 = 0;
    int id = 0;

    void Set(int a, int b, int c, int mtlId) { v0 = a; v1 = b; v2 = c; id = mtlId; }
    int NextVertex(int v) const { return v == v0 ? v1 : v == v1 ? v2 : v == v2 ? v0 : -1; }
    int PrevVertex(int v) const { return v == v0 ? v2 : v == v1 ? v0 : v == v2 ? v1 : -1; }
    void ReplaceVertex(int oldV, int newV) {
        if (v0 == oldV) v0 = newV;
        else if (v1 == oldV) v1 = newV;
        else if (v2 == oldV) v2 = newV;
    }
};

// The generator's front order: an indexed binary min-heap of vertex indices keyed
// by (priority, index), so the least priority wins and ties go to the lowest index,
// exactly as a scan in index order with a strict test would choose. Each entry
// carries a copy of its key; Set must be called whenever a member's key changes.
class FrontQueue {
public:
    // Empties the queue and frees its memory.
    void Clear();
    // Makes v a member with key `priority` (inserted or moved), or, when `member`
    // is false, takes it out if it is one.
    void Set(int v, bool member, float priority);
    // The member of least (priority, index); -1 when empty.
    int Top() const { return heap_.empty() ? -1 : heap_[0].v; }
    int Size() const { return static_cast<int>(heap_.size()); }
    bool Contains(int v) const { return v >= 0 && v < static_cast<int>(slot_.size()) && slot_[v] >= 0; }

private:
    struct Entry {
        float key;
        int v;
    };
    static bool Less(const Entry& a, const Entry& b) { return a.key < b.key || (a.key == b.key && a.v < b.v); }
    void Place(int slot, const Entry& e);
    void SiftUp(int slot);
    void SiftDown(int slot);
    std::vector<Entry> heap_;
    std::vector<int> slot_;  // per vertex index: its heap slot, or -1
};
