// Pictures of a scene as the host's viewports draw it, through the objects' own
// display calls (RedrawViewport, platform/viewport/ViewportDraw.h):
//  - DIR/top.png: a top orthographic view framed on the scene's box, `width` pixels
//    wide and as high as the box's aspect asks (between half and twice the width);
//  - DIR/view.png: a perspective view from above at an angle, `width` by 3/4 of it.
// The terrain node is drawn shaded by the fixed light with its material ids in the
// material-id palette; every other node as a wireframe. Selection shows as the
// host shows it (so a selected land object shows its outline).
//
// Answers false with the reason in `error` when a picture cannot be written, or
// for a width outside kPictureMinWidth..kPictureMaxWidth. The scene is left as it
// was (the terrain node's palette switch included).
#pragma once

#include <filesystem>
#include <string>

class INode;

constexpr int kPictureDefaultWidth = 1024;
constexpr int kPictureMinWidth = 16;
constexpr int kPictureMaxWidth = 8192;

bool WriteScenePictures(const std::filesystem::path& dir, INode* root, INode* terrainNode,
                        int width, std::string& error);
