// Pictures of a scene as the host's viewports draw it, through the objects' own
// display calls (RedrawViewport, platform/viewport/ViewportDraw.h):
//  - DIR/top.png: a top orthographic view framed on the scene's box, `width` pixels
//    wide and as high as the box's aspect asks (between half and twice the width);
//  - DIR/view.png: a perspective view from above at an angle, `width` by 3/4 of it.
// The terrain node is drawn selected (as right after its build, so a land object
// shows the outline of its mapping strips), shaded by the fixed light and
// see-through, with its material ids in the material-id palette; every other node
// as a wireframe in its wire colour (white when selected).
//
// Answers false with the reason in `error` when a picture cannot be written, or
// for a width outside kPictureMinWidth..kPictureMaxWidth. The scene is left as it
// was (the terrain node's palette switch and selection included).
#pragma once

#include <filesystem>
#include <string>

class INode;

constexpr int kPictureDefaultWidth = 1024;
constexpr int kPictureMinWidth = 16;
constexpr int kPictureMaxWidth = 8192;

bool WriteScenePictures(const std::filesystem::path& dir, INode* root, INode* terrainNode,
                        int width, std::string& error);
