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

fs::path TempBeside(const fs::path& file) {
    fs::path tmp = file;
    tmp += ".tmp-" + std::to_string(getpid());
    return tmp;
}

// Moves a finished temporary file onto its name; removes it on failure.
bool Commit(const fs::path& tmp, const fs::path& file, std::string& error) {
    std::error_code ec;
    fs::rename(tmp, file, ec);
    if (!ec) return true;
    error = "cannot rename " + tmp.string() + " to " + file.string() + ": " + ec.message();
    fs::remove(tmp, ec);
    return false;
}

std::string StatsJson(const RgbaImage& img, const RenderStats& s) {
    char text[512];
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
    settings.width = request.width;
    settings.height = request.height;
    settings.threads = request.threads;
    const RenderCamera camera = TopViewCamera(box, request.width, request.height);
    RgbaImage image;
    RenderStats stats;
    if (!RenderScene(scene, camera, settings, image, stats, error)) return false;

    const fs::path png = dir / "render.png", json = dir / "render_stats.json";
    const fs::path pngTmp = TempBeside(png), jsonTmp = TempBeside(json);
    std::string why;
    if (!WritePng(pngTmp.string(), image, &why)) {
        error = "cannot write " + pngTmp.string() + (why.empty() ? "" : ": " + why);
        std::error_code ec;
        fs::remove(pngTmp, ec);
        return false;
    }
    {
        std::ofstream f(jsonTmp, std::ios::binary | std::ios::trunc);
        if (!f || !(f << StatsJson(image, stats)) || !f.flush()) {
            error = "cannot write " + jsonTmp.string();
            std::error_code ec;
            fs::remove(jsonTmp, ec);
            fs::remove(pngTmp, ec);
            return false;
        }
    }
    if (!Commit(pngTmp, png, error)) {
        std::error_code ec;
        fs::remove(jsonTmp, ec);
        return false;
    }
    if (!Commit(jsonTmp, json, error)) return false;
    char line[256];
    std::snprintf(line, sizeof line,
                  "rendered %dx%d, %d faces, %lld samples on %d threads in %.2f s -> %s",
                  image.width, image.height, stats.faces, stats.samples, stats.threads,
                  stats.seconds, png.string().c_str());
    out << line << "\n";
    return true;
}
