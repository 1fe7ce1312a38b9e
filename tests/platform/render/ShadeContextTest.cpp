// Shading contexts: frames through the camera and the node's object transform,
// the per-point colour cache, and the texture map's default mono value.
#include "platform/render/ShadeContext.h"

#include <gtest/gtest.h>

#include "platform/render/Texmap.h"
#include "platform/scene/Scene.h"

namespace {

class Flat : public Texmap {
  public:
    AColor EvalColor(ShadeContext&) override { return AColor(0.25f, 0.5f, 0.75f, 0.0f); }
    Point3 EvalNormalPerturb(ShadeContext&) override { return Point3(0, 0, 1); }
};

TEST(ShadeContext, PointsInCameraWorldAndObjectSpace) {
    Scene scene;
    // The node needs no object here; only its object transform is used.
    INode* node = scene.CreateObjectNode(nullptr);
    Matrix3 objToWorld;
    objToWorld.SetTrans(Point3(10.0f, 0.0f, 0.0f));
    node->SetObjectTM(objToWorld);
    Matrix3 camToWorld;
    camToWorld.SetTrans(Point3(0.0f, 5.0f, 0.0f));

    ShadeContext sc;
    // Without a node and a camera all the spaces coincide, so the point comes back as it went in.
    EXPECT_EQ(sc.PointTo(Point3(1, 2, 3), REF_OBJECT), Point3(1, 2, 3)); // no node, no camera
    sc.SetCameraToWorld(camToWorld);
    sc.SetNode(node, 7);
    sc.SetPoint(Point3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(sc.Node(), node);
    EXPECT_EQ(sc.CurTime(), 7);
    EXPECT_EQ(sc.P(), Point3(1, 1, 1));
    EXPECT_EQ(sc.PointTo(sc.P(), REF_CAMERA), Point3(1, 1, 1));
    // Points are held in camera space. Adding the camera's (0, 5, 0) gives world (1, 6, 1), and
    // taking off the node's (10, 0, 0) gives object (-9, 6, 1). PointFrom runs the same steps
    // backwards.
    EXPECT_EQ(sc.PointTo(sc.P(), REF_WORLD), Point3(1, 6, 1));
    EXPECT_EQ(sc.PointTo(sc.P(), REF_OBJECT), Point3(-9, 6, 1));
    EXPECT_EQ(sc.PointFrom(Point3(-9, 6, 1), REF_OBJECT), Point3(1, 1, 1));
    EXPECT_EQ(sc.PointFrom(Point3(1, 6, 1), REF_WORLD), Point3(1, 1, 1));
    EXPECT_FALSE(sc.InMtlEditor());
    EXPECT_TRUE(sc.doMaps);
    sc.SetGBufferID(4);
    EXPECT_EQ(sc.GBufferID(), 4);
}

TEST(ShadeContext, ColourCacheHoldsThePointsMapsUntilTheNextPoint) {
    ShadeContext sc;
    // One map more than the cache holds, so that the last PutCache has to evict an entry.
    Flat maps[ShadeContext::kCacheSize + 1];
    AColor c;
    EXPECT_FALSE(sc.GetCache(&maps[0], c));
    for (int i = 0; i < ShadeContext::kCacheSize; ++i)
        sc.PutCache(&maps[i], AColor(float(i), 0.0f, 0.0f, 0.0f));
    sc.PutCache(&maps[2], AColor(20.0f, 0.0f, 0.0f, 0.0f)); // same map: replaced in place
    ASSERT_TRUE(sc.GetCache(&maps[2], c));
    EXPECT_EQ(c.r, 20.0f);
    sc.PutCache(&maps[ShadeContext::kCacheSize],
                AColor(9.0f, 0.0f, 0.0f, 0.0f)); // evicts the oldest
    EXPECT_FALSE(sc.GetCache(&maps[0], c));
    // Only one entry was evicted: maps[1], the next oldest, still has its colour.
    ASSERT_TRUE(sc.GetCache(&maps[1], c));
    EXPECT_EQ(c.r, 1.0f);
    // Setting a point empties the cache, since the colours in it belong to the point before.
    sc.SetPoint(Point3(0, 0, 0));
    EXPECT_FALSE(sc.GetCache(&maps[1], c));
}

TEST(Texmap, MonoIsTheMeanOfTheColour) {
    Flat map;
    ShadeContext sc;
    EXPECT_EQ(map.SuperClassID(), TEXMAP_CLASS_ID);
    // (0.25 + 0.5 + 0.75) / 3 = 0.5. Alpha is left out; counting its 0 would give 0.375.
    EXPECT_FLOAT_EQ(map.EvalMono(sc), 0.5f);
}

} // namespace
