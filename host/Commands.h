// The command-line host's commands, each through the plug-in module (the one built
// beside the host unless --module names another):
//   kestrum build SCENE.json --out DIR [--threads N] [--module FILE]
//       makes the scene's nodes and the land object (the module's class 1), fills
//       its block from the scene description, presses "Generate Surface" in its
//       "Parameters" rollout, applies the nodes' modifiers (ModifierScene.h), writes
//       terrain.obj, outline.obj, nodes/NAME.obj of every node with modifiers,
//       stats.json and the saved scene scene.kscene
//   kestrum open FILE.kscene --out DIR [--module FILE]
//       loads a saved scene and writes the outputs of its land object and of its
//       nodes with modifiers without building (the outline is empty after a load)
//   kestrum render SCENE.json|FILE.kscene --out DIR [--size W H] [--threads N] [--module FILE]
//       a picture of a saved scene, or of a description built as build builds it:
//       DIR/render.png (W x H, 1024 x 1024 unless given) and DIR/render_stats.json
//       (RenderCommand.h)
//   kestrum ui SCENE.json --out DIR [--script FILE] [--module FILE]
//       a user's session with the scene's land object: its rollouts open, the
//       script's user actions run, the rollouts' pictures, the scene and (after
//       "Generate Surface") the build's statistics are written (UiCommand.h)
//   kestrum info [--module FILE]
//       what the host learns from the module
//   kestrum demo [--out DIR] [--threads N] [--module FILE]
// Exit status: 0 success, 1 the build answered false, 2 unusable input, a bad
// module, a failed write or usage.
#pragma once

#include <ostream>

int RunCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
