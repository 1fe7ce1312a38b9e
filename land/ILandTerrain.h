// What a host reads of a land object beyond the object operations every geometric
// object answers (conversion gives its mesh): the outline shape of its mapping
// strips and the record of its last "Generate Surface". A land object hands it out
// through Animatable::GetInterface(LAND_TERRAIN_INTERFACE).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/base/MaxTypes.h"

class PolyShape;

constexpr ULONG LAND_TERRAIN_INTERFACE = 0x4B544552; // "KTER"

struct TerrainBuildReport {
    bool ran = false;   // "Generate Surface" ran on this object
    bool built = false; // it made a terrain (BuildSurface answered true and the
                        // object's transform took the terrain into its space)
    std::string failure; // why it made none, for a message ("" when it did)
    // The builder's counts after its inserts were collected.
    int generatorVertexCount = 0;
    int generatorTriangleCount = 0;
    int contourCount = 0;
    bool triangleRan = false;     // Triangle's triangulation became the mesh
    std::string triangleFallback; // why the generator's mesh was kept although
                                  // contours had points ("" otherwise)
    int contoursSkipped = 0;      // contours left out: beyond the working range
    // Seconds per step of the build, in the order the steps ran.
    std::vector<std::pair<std::string, double>> stepSeconds;
};

class ILandTerrain {
  public:
    // In the object's local coordinates; empty until a build or re-mapping.
    virtual const PolyShape& OutlineShape() = 0;
    virtual const TerrainBuildReport& LastBuild() = 0;

  protected:
    ~ILandTerrain() = default;
};
