#include "DemoScene.h"

#include <cmath>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::ordered_json;

ordered_json pt(double x, double y, double z) { return ordered_json::array({x, y, z}); }

// The ground the height lines are drawn on: a hill on a gentle tilt, with ripples.
double ground(double x, double y) {
    const double dx = x - 250.0, dy = y - 250.0;
    // The tilt adds 20 units between x = 0 and x = 500. The hill adds 55 at (250, 250) and about
    // 33 at 110 units from there, as 55 * exp(-0.5) is 33.4. The ripple stays within 4 units up or
    // down.
    return 20.0 + 0.04 * x + 55.0 * std::exp(-(dx * dx + dy * dy) / (2.0 * 110.0 * 110.0)) +
           4.0 * std::sin(x / 45.0) * std::cos(y / 60.0);
}

}  // namespace

std::string DemoSceneJson() {
    ordered_json nodes = ordered_json::array();
    const double pi = 3.14159265358979;

    // Height lines: closed rings around a hill plus open lines across the slope.
    for (int r = 0; r < 6; ++r) {
        const double radius = 40.0 + r * 35.0;
        ordered_json points = ordered_json::array();
        for (int k = 0; k < 48; ++k) {
            const double a = 2.0 * pi * k / 48.0;
            const double x = 250.0 + radius * std::cos(a) * (1.0 + 0.1 * std::sin(3 * a));
            const double y = 250.0 + radius * std::sin(a);
            points.push_back(pt(x, y, ground(x, y)));
        }
        nodes.push_back({{"name", "Ring_" + std::to_string(r)},
                         {"shape", {{"lines", ordered_json::array({{{"closed", true}, {"points", points}}})}}}});
    }
    for (int l = 0; l < 5; ++l) {
        const double y = 20.0 + l * 115.0;
        ordered_json points = ordered_json::array();
        for (int k = 0; k <= 40; ++k) {
            const double x = k * 12.5;
            const double yy = y + 8.0 * std::sin(k * 0.4);
            points.push_back(pt(x, yy, ground(x, yy)));
        }
        nodes.push_back({{"name", "Line_" + std::to_string(l)},
                         {"shape", {{"lines", ordered_json::array({{{"closed", false}, {"points", points}}})}}}});
    }

    // A flat pad for a building: the terrain cuts into the hill above it and fills below.
    // Its own mesh is a construction aid and stays hidden (it would lie in the
    // terrain's platform).
    nodes.push_back({{"name", "Pad"},
                     {"hidden", true},
                     {"mesh",
                      {{"vertices", ordered_json::array({pt(330, 300, 66), pt(390, 300, 66), pt(390, 350, 66),
                                                         pt(330, 350, 66)})},
                       {"faces", ordered_json::array({ordered_json::array({0, 1, 2}),
                                                      ordered_json::array({0, 2, 3})})}}}});

    // A pond: the terrain gets a hole inside this ring.
    {
        ordered_json points = ordered_json::array();
        for (int k = 0; k < 24; ++k) {
            const double a = 2.0 * pi * k / 24.0;
            points.push_back(pt(110.0 + 28.0 * std::cos(a), 390.0 + 18.0 * std::sin(a), 0.0));
        }
        nodes.push_back({{"name", "Pond"},
                         {"shape", {{"lines", ordered_json::array({{{"closed", true}, {"points", points}}})}}}});
    }

    // A road across the site: splits the surface along it and carries a strip mapping.
    {
        ordered_json points = ordered_json::array();
        for (int k = 0; k <= 16; ++k) {
            const double t = k / 16.0;
            points.push_back(pt(30.0 + 440.0 * t, 120.0 + 60.0 * std::sin(t * pi), 0.0));
        }
        nodes.push_back({{"name", "Road"},
                         {"shape", {{"lines", ordered_json::array({{{"closed", false}, {"points", points}}})}}}});
    }

    // Stepping stones beside the road, draped onto the terrain by the conform
    // modifier: square tiles of 2 x 2 cells, every 11 units along the road, 9 units
    // to its left.
    {
        ordered_json vertices = ordered_json::array(), faces = ordered_json::array();
        auto road = [&](double t) {
            return std::pair<double, double>(30.0 + 440.0 * t, 120.0 + 60.0 * std::sin(t * pi));
        };
        const int tiles = 40;
        for (int k = 0; k < tiles; ++k) {
            const double t = (k + 0.5) / tiles;
            const auto [x, y] = road(t);
            const auto [x1, y1] = road(t + 0.001);
            const double len = std::hypot(x1 - x, y1 - y);
            const double ux = (x1 - x) / len, uy = (y1 - y) / len; // along the road
            const double cx = x - 9.0 * uy, cy = y + 9.0 * ux;      // to its left
            const int first = static_cast<int>(vertices.size());
            for (int j = 0; j <= 2; ++j)
                for (int i = 0; i <= 2; ++i) {
                    const double a = (i - 1) * 2.0, b = (j - 1) * 2.0;
                    vertices.push_back(pt(cx + a * ux - b * uy, cy + a * uy + b * ux, 0.0));
                }
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    const int v = first + j * 3 + i;
                    faces.push_back(ordered_json::array({v, v + 1, v + 4}));
                    faces.push_back(ordered_json::array({v, v + 4, v + 3}));
                }
        }
        nodes.push_back({{"name", "Path"},
                         {"mesh", {{"vertices", vertices}, {"faces", faces}}},
                         {"modifiers", ordered_json::array({{{"class", "conform"},
                                                             {"Land_Object", "Orvelt_01"}}})}});
    }

    ordered_json splines = ordered_json::array();
    for (int r = 0; r < 6; ++r) splines.push_back("Ring_" + std::to_string(r));
    for (int l = 0; l < 5; ++l) splines.push_back("Line_" + std::to_string(l));

    ordered_json land = {
        {"name", "Orvelt_01"},
        {"params", {{"Interations", 9}, {"Spline_ID", 1}, {"MapCh", 1}, {"Width", 25.0}, {"globalangle", 0.0}}},
        {"Spline_Node", splines},
        {"Platform_Node",
         ordered_json::array({{{"node", "Pad"}, {"Slope_Up", 40}, {"Slope_Down", 30}, {"Platform_ID", 2},
                               {"SlopeUp_ID", 3}, {"SlopeDown_ID", 4}}})},
        {"Insert_Node",
         ordered_json::array({{{"node", "Pond"}, {"Insert_ID", 5}, {"Insert_type", 2}, {"Insert_split", 0}},
                              {{"node", "Road"}, {"Insert_ID", 6}, {"Insert_type", 0}, {"Insert_split", 1}}})},
        {"UVW_Node", ordered_json::array({{{"node", "Road"}, {"Map_ch", 2}, {"UVW_width", 6.0},
                                           {"UVW_zone", 10.0}, {"UVW_angle", 0.0}}})},
        // The edge-gradient map on the terrain: dark lines along the material
        // borders (faces of different ids) and the open edges (the road's split, the
        // pond's shore, the site's rim), fading into the ground colour; its grid cells
        // are one mean edge length wide.
        {"material",
         {{"class", "OrveltBorder"},
          {"params", {{"Distance", 3.5}, {"matid", true}, {"matid_eq", 1}, {"open edges", true}, {"conditions", 1},
                       {"c_mult", 1}}},
          {"markers", ordered_json::array({{{"position", 0.0}, {"color", {0.35, 0.08, 0.05}}},
                                           {{"position", 0.45}, {"color", {0.92, 0.72, 0.28}}},
                                           {{"position", 1.0}, {"color", {0.42, 0.58, 0.34}}}})}}},
    };
    ordered_json scene = {{"nodes", nodes}, {"land", land}};
    return scene.dump(2) + "\n";
}
