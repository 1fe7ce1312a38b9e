// Platforms and slopes phase of the terrain build (see PlatformLayer.h).
#include "PlatformLayer.h"

#include "TerrainBuilder.h"

PlatformLayer::PlatformLayer() : threads(DefaultBuildThreads()) {}

SlopeSegment::SlopeSegment(const Point3& a_, const Point3& b_, float downStep_, float upStep_)
    : a(a_), b(b_), upStep(upStep_), downStep(downStep_) {}

float SlopeSegment::LowerAt(const Point2& p) const { return a.z; }
float SlopeSegment::UpperAt(const Point2& p) const { return a.z; }

void SweepLower(float* grid, int n, float step, int dx, int dy, int threads) {}
void SweepUpper(float* grid, int n, float step, int dx, int dy, int threads) {}

int SlopeDirections(std::int32_t (*steps)[2]) { return 0; }

void PlatformLayer::Init(const Point2& origin_, float cell_, int n_, int defaultId) {
    origin = origin_;
    cell = cell_;
    n = n_;
    size_t count = static_cast<size_t>(n) * static_cast<size_t>(n);
    upper.assign(count, 1e30f);
    lower.assign(count, -1e30f);
    upperId.assign(count, defaultId);
    lowerId.assign(count, defaultId);
    tmpUpper.resize(count);
    tmpLower.resize(count);
    tmpUpperId.resize(count);
    tmpLowerId.resize(count);
}

bool PlatformLayer::BuildPlatform(IParamBlock2* pb, int index) { return false; }

void PlatformLayer::ApplyPlatforms(float* heights, std::int32_t* ids) const {}

void PlatformLayer::Release() {
    std::vector<float>().swap(upper);
    std::vector<float>().swap(lower);
    std::vector<std::int32_t>().swap(upperId);
    std::vector<std::int32_t>().swap(lowerId);
    std::vector<float>().swap(tmpUpper);
    std::vector<float>().swap(tmpLower);
    std::vector<std::int32_t>().swap(tmpUpperId);
    std::vector<std::int32_t>().swap(tmpLowerId);
}

void PlatformLayer::RasterizeMesh(const Mesh& mesh, Matrix3 tm, int platformId) {}
void PlatformLayer::FillTriangle(Point3 p0, Point3 p1, Point3 p2, int platformId) {}
void PlatformLayer::EdgeSlopes(Point3 a, Point3 b) {}
void PlatformLayer::PropagateSlopes() {}
