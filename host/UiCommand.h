// kestrum ui SCENE.json --out DIR [--script FILE] [--module FILE]
//
// A user's session with the land object of a scene description: the scene is read
// (its materials too) and its land object made through the plug-in module; the
// land object's node is selected and its rollouts open in the command panel; when
// a node has a texture map, the material editor opens it (MaterialEditorSession.h);
// the script's user actions run (UiScript.h); then the command writes
//   DIR/rollout_TITLE.png  each open rollout as the user sees it, by title
//                          (rollout_Splines.png, rollout_Platforms.png, ...), and
//                          the map's as rollout_CLASS.png (rollout_OrveltBorder.png)
//   DIR/scene.kscene       the scene, which `kestrum open` reads back (and
//                          `kestrum render` draws, with the map as edited), with the
//                          nodes' modifiers applied after the session (ModifierScene.h)
//   DIR/stats.json         the statistics of the build, when the script pressed
//                          "Generate Surface" (253 of "Parameters")
// and closes the rollouts.
//
// Exit status: 0 success; 1 the script pressed "Generate Surface" and the build
// made nothing; 2 a script line that is malformed or cannot run ("FILE:line:
// what"), unusable input, a bad module or a failed write.
#pragma once

#include <ostream>
#include <string>

struct UiOptions {
    std::string scene; // the scene description
    std::string outDir;
    std::string script; // empty: no actions
    std::string module; // empty: the module built beside the host
};

int RunUiCommand(const UiOptions& options, std::ostream& out, std::ostream& err);
