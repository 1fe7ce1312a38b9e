// One hostile scene through the command-line host's road, in this process: the
// scene reader, then the whole build as the land object's "Generate Surface" runs
// it, then the outputs checked.
//
// What a scene may do: be refused by the reader (a SceneError naming the place),
// make the build answer false (a cause in the statistics, no mesh), or build. What
// it must never do, and what the check reports as problems: a NaN or an infinity
// in the mesh (vertices, normals, texture coordinates), in the outline, in a
// height the height query answers at a vertex, or in the OBJ text the host writes;
// a face naming a vertex that does not exist; a failed build without its cause.
// Crashes and sanitizer reports end the process, which the caller (the fuzz
// program, a test) sees.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct BuildVerdict {
    enum Kind { Refused, Failed, Built } kind = Refused;
    std::string message;          // the reader's refusal or the build's cause
    bool triangulated = false;    // Triangle's mesh became the terrain
    std::string triangleFallback; // why it did not, when contours had points
    int vertices = 0, faces = 0;
    std::vector<std::string> problems; // empty when the outputs are sound
};

// Reads `text` as a scene (`path` places its OBJ files and names it in messages),
// builds it on `threads` threads and checks everything it produced. The core
// interface is reset before and after. The build runs on the engine in this process
// (not through the module), so the limits set here hold (SetBuildMemoryBudget,
// SetTriangleTimeLimit, SetTriangleMemoryLimit).
BuildVerdict CheckScene(const std::string& text, const std::filesystem::path& path, int threads);
