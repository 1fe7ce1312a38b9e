/*
 * Keeps a material editor open on one texture map of the loaded scene and hands its first rollout
 * to scripts and to the picture writer. Open picks the map, shows it and registers the session in
 * a file-wide pointer, through which Active reaches it; until then the lookups yield null. The map
 * belongs to the scene, so the scene must outlive the session's use of it.
 */
#include "MaterialEditorSession.h"

#include "SceneFile.h"
#include "platform/base/MString.h"
#include "platform/render/MaterialEditor.h"
#include "platform/render/MtlBase.h"
#include "platform/scene/INode.h"
#include "platform/ui/Png.h"
#include "platform/ui/RolloutPanel.h"
#include "platform/win32/user/MessageQueue.h"

namespace {

MaterialEditorSession* active = nullptr;

// The node's material when it is a texture map.
MtlBase* TextureMapOf(INode* node) {
    auto* m = node ? dynamic_cast<MtlBase*>(node->GetMtl()) : nullptr;
    return m && m->SuperClassID() == TEXMAP_CLASS_ID ? m : nullptr;
}

} // namespace

MaterialEditorSession::MaterialEditorSession() = default;

MaterialEditorSession::~MaterialEditorSession() {
    // Cleared only if it still points here, so ending an older session does not unregister a newer
    // one.
    if (active == this) active = nullptr;
    editor_.reset();
}

MaterialEditorSession* MaterialEditorSession::Active() {
    return active;
}

bool MaterialEditorSession::Open(const LoadedScene& scene) {
    MtlBase* map = TextureMapOf(scene.landNode);
    // Runs only while no map is found, which gives the land node precedence.
    for (size_t i = 0; !map && i < scene.nodes.size(); ++i)
        map = TextureMapOf(scene.nodes[i]);
    if (!map) return false;
    editor_ = std::make_unique<MaterialEditor>();
    editor_->ShowMaterial(map);
    PumpMessages();
    map_ = map;
    MSTR name;
    map->GetClassName(name);
    className_ = MStrToUtf8(name);
    active = this;
    return true;
}

HWND MaterialEditorSession::mapRollout() const {
    RolloutPanel* panel = editor_ ? editor_->GetRolloutPanel() : nullptr;
    return panel && panel->NumRollouts() > 0 ? panel->GetRolloutWindow(0) : nullptr;
}

HWND MaterialEditorSession::FindRollout(const std::string& name) const {
    return map_ && name == className_ ? mapRollout() : nullptr;
}

bool MaterialEditorSession::WriteRollouts(const std::filesystem::path& dir,
                                          std::string& error) const {
    const HWND rollout = mapRollout();
    // Having no rollout counts as success, so scenes without a map need no special case.
    if (!rollout) return true;
    const std::filesystem::path png = dir / ("rollout_" + className_ + ".png");
    std::string why;
    if (SaveWindowPng(rollout, png.string(), &why)) return true;
    error = "cannot write " + png.string() + ": " + why;
    return false;
}
