// The stand-in's renderer: shades the scene's meshes through their materials'
// texture maps on a team of host threads and answers an 8-bit RGBA image.
//
// Scene set-up, on the calling thread before any render thread starts: every
// texture map that a node carries as its material (INode::GetMtl) is updated at
// the render time (MtlBase::Update); every visible node's world state is evaluated
// and its object taken as a triangle mesh (a triangle object's own mesh, else its
// conversion, deleted again); the faces are taken to camera space and binned into
// screen tiles. Nodes whose object gives no mesh are skipped. Render threads read
// only that prepared data and the maps; a map may still ask the scene for more
// (the edge-gradient map evaluates a node when it first shades it).
//
// Shading, per sample: the camera's ray through the sample meets the nearest face (the lowest
// face number on a tie); a new ShadeContext for the sample gets the face's node,
// the render time, the camera and the hit point; the node's map gives the colour
// (EvalColor; nodes without a map use their wire colour), clamped to [0, 1] and,
// with lighting on, multiplied by 0.45 + 0.55 max(0, n . l) for the face normal n
// (turned towards the camera) and a fixed light from the upper left. Samples that
// meet no face take the background. A pixel's samples are a regular n x n grid
// (RenderSettings::samplesPerSide), averaged in a fixed order; the 8-bit value is
// round(255 v). Faces with a corner behind the near plane of a perspective camera
// are not drawn.
//
// Threads: RenderSettings::threads host threads shade (the calling thread waits
// for them); they end before RenderScene returns, and with them whatever a map
// kept per thread.
//
// Determinism: each pixel is computed from the prepared data alone and written by
// exactly one thread, so the image is the same bit for bit for every thread count
// (as long as the maps answer the same at a point whichever thread asks).
#pragma once

#include <string>

#include "platform/base/MaxTypes.h"
#include "platform/geom/Box3.h"
#include "platform/geom/Color.h"
#include "platform/geom/Matrix3.h"
#include "platform/viewport/ViewCamera.h"
#include "platform/win32/user/WindowImage.h"

class Scene;

struct RenderSettings {
    int threads = 1;        // 1 .. 256
    int samplesPerSide = 1; // 1 .. 4: n x n samples per pixel
    TimeValue time = 0;
    bool lighting = true;
    AColor background = AColor(0.16f, 0.17f, 0.19f, 1.0f);
};

struct RenderStats {
    long long samples = 0;
    double seconds = 0.0; // the whole render, set-up included
    int threads = 0;
    int faces = 0; // faces prepared
};

// The world bounding box of the meshes the renderer would draw at time t (empty
// when there are none).
Box3 RenderableBounds(Scene& scene, TimeValue t);

// The camera (platform/viewport/ViewCamera.h, the viewports' cameras) gives the
// image's size, its rays and the camera space of the shading contexts (its view
// space). False, with a message, for settings outside their ranges (threads
// 1 .. 256, samples per side 1 .. 4) or a camera whose size lies outside
// 1 .. 16384; the image is then left as it was.
bool RenderScene(Scene& scene, const ViewCamera& camera, const RenderSettings& settings,
                 RgbaImage& image, RenderStats& stats, std::string& error);
