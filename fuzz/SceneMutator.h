// A structure-aware mutator of scene files (host/SceneFile.h): it changes a
// scene's JSON as a hostile user could, and mostly keeps it a scene, so that what
// lies behind the reader gets exercised too.
//
//   numbers     edge values of float and int range (0, -0, denormals, 1e-30,
//               1e18, 1e20, 1e30, FLT_MAX, just beyond it, 2^31, 2^32, 2^64 - 1),
//               nudged by an ulp, scaled, negated, or copied from elsewhere
//   points      repeated, collapsed onto a neighbour, put on the line through
//               their neighbours, snapped to a grid, a line scaled to nothing or
//               to a huge size, a point sent far away, lines closed or opened
//   lists       an entry copied, removed, the list cut short or repeated
//   nodes       copied under a new name, removed, a shape turned into a mesh
//   transforms  rotated and scaled, mirrored, singular, huge, tiny
//   inserts     entries of every type, split or not, with odd ids
//   parameters  "Interations" (mostly small), ids, widths, zones, angles, slopes
//
// The same seed gives the same mutations of the same scene. Sizes stay bounded
// (lists are not grown past a few thousand entries), so that one build stays
// short.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class SceneMutator {
  public:
    explicit SceneMutator(std::uint64_t seed);

    // Applies `count` mutations to `scene` (a parsed scene file) in place.
    void Mutate(nlohmann::json& scene, int count);

  private:
    int Below(int n); // uniform in [0, n)
    bool Chance(int percent);
    double EdgeNumber();
    nlohmann::json* Pick(const std::vector<nlohmann::json*>& places); // null when empty

    void MutateNumber(nlohmann::json& scene);
    void MutatePoints(nlohmann::json& scene);
    void MutateList(nlohmann::json& scene);
    void MutateNode(nlohmann::json& scene);
    void MutateTransform(nlohmann::json& scene);
    void AddInsert(nlohmann::json& scene);
    void MutateParameter(nlohmann::json& scene);
    void AddListEntry(nlohmann::json& scene);

    std::mt19937_64 rng_;
};
