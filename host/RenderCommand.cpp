// Rendering a scene into a folder: camera, renderer, PNG and statistics.
#include "RenderCommand.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Png.h"

namespace fs = std::filesystem;

namespace {

// The temporary name lies in the target's own folder, so the later rename stays within one file
// system and can replace the file in one step. The process id keeps two hosts writing to the same
// folder apart: render.png in process 4711 becomes render.png.tmp-4711.
fs::path TempBeside(const fs::path& file) {
    fs::path tmp = file;
    tmp += ".tmp-" + std::to_string(getpid());
    return tmp;
}

// Moves a finished temporary file onto its name; removes it on failure.
bool Commit(const fs::path& tmp, const fs::path& file, std::string& error) {
    // The message is built before the remove below, because that call overwrites ec and the reason
    // for the failed rename would be lost.
    std::error_code ec;
    fs::rename(tmp, file, ec);
    if (!ec) return true;
    error = "cannot rename " + tmp.string() + " to " + file.string() + ": " + ec.message();
    fs::remove(tmp, ec);
    return false;
}

std::string StatsJson(const RgbaImage& img, const RenderStats& s) {
    char text[512];
    // A run too short to measure gives a rate of 0 instead of a division by zero, which would
    // print as inf and break the JSON. With 1048576 samples in 0.21 s the rate prints as
    // 4993219.0.
    const double rate = s.seconds > 0.0 ? static_cast<double>(s.samples) / s.seconds : 0.0;
    std::snprintf(text, sizeof text,
                  "{\n  \"width\": %d,\n  \"height\": %d,\n  \"threads\": %d,\n  \"faces\": %d,\n"
                  "  \"samples\": %lld,\n  \"seconds\": %.6f,\n  \"samples_per_second\": %.1f\n}\n",
                  img.width, img.height, s.threads, s.faces, s.samples, s.seconds, rate);
    return text;
}

} // namespace

bool RenderToFolder(Scene& scene, const RenderRequest& request, const fs::path& dir,
                    std::ostream& out, std::string& error) {
    const Box3 box = RenderableBounds(scene, 0);
    if (box.IsEmpty()) {
        error = "the scene holds no mesh to render";
        return false;
    }
    RenderSettings settings;
    settings.threads = request.threads;
    RgbaImage image, view;
    RenderStats stats, viewStats;
    // Both pictures are rendered in memory before any file is opened, so a refused request leaves
    // the folder untouched.
    if (!RenderScene(scene, ViewCamera::TopOrtho(box, request.width, request.height), settings,
                     image, stats, error) ||
        !RenderScene(scene, ViewCamera::PerspectiveFromAbove(box, request.width, request.height),
                     settings, view, viewStats, error))
        return false;

    const fs::path png = dir / "render.png", viewPng = dir / "render_view.png",
                   json = dir / "render_stats.json";
    const fs::path tmps[3] = {TempBeside(png), TempBeside(viewPng), TempBeside(json)};
    // Errors are dropped here on purpose: a temporary that was never made or is already renamed is
    // simply absent, and `error` must keep the first failure.
    auto removeTemps = [&] {
        std::error_code ec;
        for (const fs::path& t : tmps)
            fs::remove(t, ec);
    };
    std::string why;
    for (const auto& [tmp, img] : {std::pair{tmps[0], &image}, std::pair{tmps[1], &view}})
        if (!WritePng(tmp.string(), *img, &why)) {
            error = "cannot write " + tmp.string() + (why.empty() ? "" : ": " + why);
            removeTemps();
            return false;
        }
    {
        // The flush brings a late write error, such as a full disk, to light before the rename.
        // The block closes the stream, so the file is complete when Commit moves it.
        std::ofstream f(tmps[2], std::ios::binary | std::ios::trunc);
        if (!f || !(f << StatsJson(image, stats)) || !f.flush()) {
            error = "cannot write " + tmps[2].string();
            removeTemps();
            return false;
        }
    }
    // The three temporaries are all complete by now. The chain stops at the first rename that
    // fails, and removeTemps clears those not yet moved.
    if (!Commit(tmps[0], png, error) || !Commit(tmps[1], viewPng, error) ||
        !Commit(tmps[2], json, error)) {
        removeTemps();
        return false;
    }
    char line[256];
    std::snprintf(line, sizeof line,
                  "rendered %dx%d, %d faces, %lld samples on %d threads in %.2f s -> %s",
                  image.width, image.height, stats.faces, stats.samples, stats.threads,
                  stats.seconds, png.string().c_str());
    out << line << "\n";
    return true;
}
