// The command-line host's commands:
//   kestrum build SCENE.json --out DIR [--threads N]
//   kestrum demo [--out DIR] [--threads N]
// Exit status: 0 success, 1 the build answered false, 2 unusable input or usage.
#pragma once

#include <ostream>

int RunCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
