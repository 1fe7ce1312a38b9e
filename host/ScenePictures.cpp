// The host's pictures of a scene: two viewports drawn into images and written as
// PNG files.
#include "ScenePictures.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/INode.h"
#include "platform/ui/Png.h"
#include "platform/viewport/ViewportDraw.h"

namespace {

// The terrain see-through, so that what lies under it (height lines, the outline
// of its mapping strips, the icon) shows faintly.
constexpr DWORD kShaded = GW_Z_BUFFER | GW_ILLUM | GW_SEE_THROUGH;
constexpr DWORD kWireframe = GW_Z_BUFFER | GW_WIREFRAME;

// Draws the scene once through a viewport of its own, sized by the camera, and writes that image
// to the file.
bool drawAndWrite(const std::filesystem::path& file, INode* root, INode* terrainNode,
                  const ViewCamera& camera, std::string& error) {
    ViewExp vpt(nullptr, camera.Width(), camera.Height());
    GraphicsWindow* gw = vpt.getGW();
    gw->SetRecording(false);
    gw->setCamera(camera);
    ViewportDrawOptions options;
    // Chooses the limits node by node by comparing pointers, so with a null terrainNode no scene
    // node matches and the whole scene is drawn as wireframe.
    options.limitsFor = [terrainNode](INode* node) {
        return node == terrainNode ? kShaded : kWireframe;
    };
    RedrawViewport(&vpt, root, options);
    std::string why;
    if (!WritePng(file.string(), gw->GetImage(), &why)) {
        error = "cannot write " + file.string() + (why.empty() ? "" : ": " + why);
        return false;
    }
    return true;
}

} // namespace

bool WriteScenePictures(const std::filesystem::path& dir, INode* root, INode* terrainNode,
                        int width, std::string& error) {
    // Checked before any switch on the terrain node is changed, so the early returns have nothing
    // to restore.
    if (width < kPictureMinWidth || width > kPictureMaxWidth) {
        error = "the picture width must be from " + std::to_string(kPictureMinWidth) + " to " +
                std::to_string(kPictureMaxWidth) + " pixels";
        return false;
    }
    if (!root) {
        error = "no scene to draw";
        return false;
    }
    // Both states are read before they are set below, because the end of the function puts these
    // values back.
    const bool palette = terrainNode && terrainNode->MtlIdPalette();
    const bool selected = terrainNode && terrainNode->Selected();
    if (terrainNode) {
        terrainNode->SetMtlIdPalette(true);
        terrainNode->SetSelected(true);
    }
    ViewExp measure;
    Box3 box = SceneWorldBox(&measure, root);
    float aspect = 1.0f;
    if (!box.IsEmpty()) {
        Point3 w = box.Width();
        // A box 200 wide and 50 deep gives 0.25, raised to 0.5, so a width of 1024 gets 512 rows.
        // A box without x extent, or a quotient that is not finite, keeps the square aspect.
        if (w.x > 0.0f && std::isfinite(w.y / w.x)) aspect = std::clamp(w.y / w.x, 0.5f, 2.0f);
    }
    const int topHeight = std::max(1, static_cast<int>(std::lround(width * aspect)));
    const int viewHeight = std::max(1, width * 3 / 4);
    // The second picture is tried only when the first was written, so error tells of the first
    // failure. The result is held in ok instead of returned at once, so that the terrain node is
    // restored after a failure too.
    bool ok = drawAndWrite(dir / "top.png", root, terrainNode,
                           ViewCamera::TopOrtho(box, width, topHeight), error) &&
              drawAndWrite(dir / "view.png", root, terrainNode,
                           ViewCamera::PerspectiveFromAbove(box, width, viewHeight), error);
    if (terrainNode) {
        terrainNode->SetMtlIdPalette(palette);
        terrainNode->SetSelected(selected);
    }
    return ok;
}
