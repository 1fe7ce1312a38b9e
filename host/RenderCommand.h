// The host's pictures of a scene: the renderer's images of every visible mesh
// through its node's texture map, framed on the meshes as the viewport pictures
// are (platform/viewport/ViewCamera.h): a top orthographic view, DIR/render.png,
// and a perspective view from above at an angle, DIR/render_view.png, both
// W x H; with DIR/render_stats.json of the top view:
//
//   {"width": 1024, "height": 1024, "threads": 15, "faces": 120000,
//    "samples": 1048576, "seconds": 0.21, "samples_per_second": 5.0e6}
//
// The files are written through temporary names and renamed into place, so a
// failed write leaves earlier pictures whole.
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
