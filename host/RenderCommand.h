// The host's picture of a scene: the renderer's image of every visible mesh
// through its node's texture map, seen from above (a top orthographic view framing
// the meshes), written as DIR/render.png with DIR/render_stats.json:
//
//   {"width": 1024, "height": 1024, "threads": 15, "faces": 120000,
//    "samples": 1048576, "seconds": 0.21, "samples_per_second": 5.0e6}
//
// Both files are written through a temporary name and renamed into place, so a
// failed write leaves an earlier picture whole.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

class Scene;

struct RenderRequest {
    int width = 1024;
    int height = 1024;
    int threads = 1;
};

// False, with a message, when the scene has nothing to draw, the renderer refuses
// the request or a file cannot be written. On success tells `out` what was drawn.
bool RenderToFolder(Scene& scene, const RenderRequest& request, const std::filesystem::path& dir,
                    std::ostream& out, std::string& error);
