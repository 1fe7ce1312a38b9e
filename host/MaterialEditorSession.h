// The material editor of a `kestrum ui` session. When the scene has a texture map
// as a node's material - the land object's node first, then the nodes in the
// order of the description - the session opens the editor on that map, so its
// rollout shows beside the land object's: the script names it by the map's class
// name ("OrveltBorder" for the module's edge-gradient map), and the session's
// picture of it is DIR/rollout_CLASS.png. The map edited is the node's own, so the
// scene saved afterwards holds the user's changes.
//
// One session is active at a time (Active), from Open to its end; the script's
// actions find the rollout through it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/base/Win32Types.h"

struct LoadedScene;
class MaterialEditor;
class MtlBase;

class MaterialEditorSession {
  public:
    MaterialEditorSession();
    // Closes the editor (its rollouts end as when the user closes it).
    ~MaterialEditorSession();
    MaterialEditorSession(const MaterialEditorSession&) = delete;
    MaterialEditorSession& operator=(const MaterialEditorSession&) = delete;

    // Opens the editor on the scene's first texture map; false (and nothing open)
    // when no node has one.
    bool Open(const LoadedScene& scene);
    // The map's rollout when `name` is the open map's class name, else null.
    HWND FindRollout(const std::string& name) const;
    // DIR/rollout_CLASS.png of the open map's rollout (nothing while none is
    // open); false with the reason.
    bool WriteRollouts(const std::filesystem::path& dir, std::string& error) const;

    static MaterialEditorSession* Active();

  private:
    HWND mapRollout() const;
    std::unique_ptr<MaterialEditor> editor_;
    MtlBase* map_ = nullptr;
    std::string className_;
};
