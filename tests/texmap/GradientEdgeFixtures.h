// The edge-gradient map's test set-up: the map's strings under a module handle of
// the tests' own, maps that count how many of them are alive (deleted by the
// reference system like any map), a map made through the class descriptor and
// held by a test reference, and a one-node scene of a grid mesh.
#pragma once

#include <gtest/gtest.h>

#include <atomic>

#include "module/ModuleInstance.h"
#include "platform/core/Interface.h"
#include "platform/render/ShadeContext.h"
#include "platform/render/Texmap.h"
#include "platform/scene/Object.h"
#include "platform/win32/user/Resources.h"
#include "tests/platform/MeshFixtures.h"
#include "texmap/GradientEdge.h"
#include "texmap/GradientEdgeClassDesc.h"

namespace gradienttest {

inline HINSTANCE Module() {
    return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x7f0000007000));
}

// The texts of the module's string table that the map reads itself.
inline const StringResource kStrings[] = {
    {2, u"Standard Primitives"}, {4, u"Parameters"},     {10, u"OrveltBorder"}, {200, u"Output"},
    {201, u"Coordinates"},       {222, u"Marker color"},
};
inline const ModuleResources kTable = {
    kModuleResourcesMagic, kModuleResourcesVersion, 1033, kStrings, 6, nullptr, 0};

// A constant map that counts the live ones.
class CountedMap : public Texmap {
  public:
    explicit CountedMap(AColor c = AColor(0.25f, 0.5f, 0.75f, 1.0f)) : color(c) { ++alive; }
    ~CountedMap() override { --alive; }
    AColor EvalColor(ShadeContext&) override { return color; }
    Point3 EvalNormalPerturb(ShadeContext&) override { return Point3(0.0f, 0.0f, 1.0f); }
    ReferenceTarget* Clone(RemapDir& remap) override { return new CountedMap(color); }
    AColor color;
    static inline std::atomic<int> alive{0};
};

// Holds one reference on a target, as the host's scene would.
struct Holder : ReferenceMaker {
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return held; }
    void SetReference(int, RefTargetHandle t) override { held = t; }
    RefTargetHandle held = nullptr;
};

inline GradientEdge* NewMap() {
    return dynamic_cast<GradientEdge*>(
        static_cast<Animatable*>(GetGradientEdgeDesc()->Create(FALSE)));
}

// How many of the map's references the reference system records as the map's (one
// per reference, counted on the targets).
inline int RecordedRefs(GradientEdge* map) {
    std::vector<ReferenceTarget*> seen;
    int n = 0;
    for (int i = 0; i < map->NumRefs(); ++i) {
        ReferenceTarget* t = map->GetReference(i);
        if (!t || std::find(seen.begin(), seen.end(), t) != seen.end()) continue;
        seen.push_back(t);
        for (int d = 0; d < t->DependentCount(); ++d)
            n += t->Dependent(d) == map;
    }
    return n;
}
inline int NonNullRefs(GradientEdge* map) {
    int n = 0;
    for (int i = 0; i < map->NumRefs(); ++i)
        n += map->GetReference(i) != nullptr;
    return n;
}

class MapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterModuleResources(Module(), &kTable);
        SetModuleInstance(Module());
        map = NewMap();
        ASSERT_NE(map, nullptr);
        holder.ReplaceReference(0, map);
    }
    void TearDown() override {
        holder.DeleteAllRefs();
        GetCOREInterface()->Reset();
        SetModuleInstance(nullptr);
        UnregisterModuleResources(Module());
    }
    // A node of a cols x rows grid of unit quads (object space = world space).
    INode* GridNode(int cols, int rows) {
        TriObject* tri = CreateNewTriObject();
        tri->mesh = meshtest::Grid(cols, rows);
        return GetCOREInterface()->GetScene().CreateObjectNode(tri);
    }
    // A shading context at a world point of a node, as the renderer makes one.
    static ShadeContext At(INode* node, const Point3& p) {
        ShadeContext sc;
        sc.SetNode(node, 0);
        sc.SetPoint(p);
        return sc;
    }
    Holder holder;
    GradientEdge* map = nullptr;
};

} // namespace gradienttest
