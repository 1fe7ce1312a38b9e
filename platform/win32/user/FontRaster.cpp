// FreeType rendering of DejaVu Sans: one library, faces opened on first use,
// glyph bitmaps cached.
#include "FontRaster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace win32 {
namespace {

// Glyphs are drawn at 80% of their width (16.16 fixed point): the host's dialog
// font is narrower than DejaVu Sans, and the module's templates size their labels
// for it.
constexpr FT_Fixed kCondense = 0xCCCD;

// Coverage is stored row by row, width bytes per row without padding. A glyph that failed to load
// keeps the zero defaults and so takes no space.
struct Glyph {
    int left = 0, top = 0; // bitmap offset from the pen position on the baseline
    int width = 0, rows = 0;
    int advance = 0; // pixels
    std::vector<std::uint8_t> coverage;
};

// The cache has no eviction, and map nodes do not move, so a reference from GlyphOf stays valid
// while later glyphs are added.
struct Face {
    FT_Face face = nullptr;
    std::map<std::pair<int, char32_t>, Glyph> glyphs; // (pixel size, code point)
};

// The mutex guards the faces as well as the caches, since setting a size or loading a glyph
// changes the shared FreeType face.
struct Fonts {
    std::mutex mutex;
    FT_Library library = nullptr;
    bool tried = false;
    std::string error;
    Face faces[2]; // regular, bold
};

Fonts& F() {
    static auto* f = new Fonts(); // never destroyed: text may be drawn during exit
    return *f;
}

std::string FontDir() {
    const char* env = std::getenv("KESTRUM_FONT_DIR");
    // A variable that is set but empty counts as unset.
    return env && *env ? std::string(env) : std::string("/usr/share/fonts/truetype/dejavu");
}

// Opens the library and both faces once; under the lock.
void Open(Fonts& f) {
    if (f.tried) return;
    // Set before the work, so a failed start is not retried and its error stays for the life of
    // the process.
    f.tried = true;
    if (FT_Init_FreeType(&f.library) != 0) {
        f.error = "FreeType could not be initialised";
        return;
    }
    const char* files[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
    for (int i = 0; i < 2; ++i) {
        std::string path = FontDir() + "/" + files[i];
        if (FT_New_Face(f.library, path.c_str(), 0, &f.faces[i].face) != 0) {
            f.faces[i].face = nullptr;
            // Only the regular face is required. When the bold file is missing its face stays null
            // and FaceOf uses the regular one for bold text.
            if (i == 0) {
                f.error = "font file " + path + " is missing (install Debian's fonts-dejavu-core)";
                std::fprintf(stderr, "kestrum: %s\n", f.error.c_str());
                return;
            }
        }
    }
}

// The caller must hold the lock. Null means the library or the regular face could not be opened.
Face* FaceOf(Fonts& f, const FontStyle& style) {
    Open(f);
    if (!f.error.empty()) return nullptr;
    Face* face = &f.faces[style.bold && f.faces[1].face ? 1 : 0];
    return face->face ? face : nullptr;
}

// Sizes are held to 1..400: 0 becomes 1 and 500 becomes 400.
int Pixels(const FontStyle& style) {
    return style.pixelSize < 1 ? 1 : style.pixelSize > 400 ? 400 : style.pixelSize;
}

const Glyph& GlyphOf(Face& face, int px, char32_t cp) {
    auto key = std::make_pair(px, cp);
    auto it = face.glyphs.find(key);
    if (it != face.glyphs.end()) return it->second;
    Glyph g;
    // Size and transform are set on each cache miss because the face is shared and may have been
    // left at another size.
    FT_Set_Pixel_Sizes(face.face, 0, static_cast<FT_UInt>(px));
    FT_Matrix condense{kCondense, 0, 0, 0x10000};
    FT_Set_Transform(face.face, &condense, nullptr);
    // A failed load is cached too, as an empty glyph with no advance, so it is not tried again.
    if (FT_Load_Char(face.face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
        FT_GlyphSlot slot = face.face->glyph;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(slot->bitmap.width);
        g.rows = static_cast<int>(slot->bitmap.rows);
        // Advances come in 1/64 pixel and are rounded to whole pixels: 480 (7.5 pixels) gives 512
        // >> 6 = 8.
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
        // FreeType's rows are pitch bytes apart, which can differ from the width, so they are
        // copied into tight rows.
        for (int r = 0; r < g.rows; ++r)
            for (int c = 0; c < g.width; ++c)
                g.coverage[static_cast<size_t>(r) * g.width + c] =
                    slot->bitmap.buffer[r * slot->bitmap.pitch + c];
    }
    return face.glyphs.emplace(key, std::move(g)).first->second;
}

TextMetrics MetricsLocked(Face& face, int px) {
    FT_Set_Pixel_Sizes(face.face, 0, static_cast<FT_UInt>(px));
    TextMetrics m;
    // Both parts are rounded up from 1/64 pixel so the line is not cut: 650 gives 713 >> 6 = 11.
    // FreeType's descender is negative below the baseline, hence the sign change.
    m.ascent = static_cast<int>((face.face->size->metrics.ascender + 63) >> 6);
    int descent = static_cast<int>((-face.face->size->metrics.descender + 63) >> 6);
    m.height = m.ascent + descent;
    return m;
}

// Next code point of UTF-16 text; a lone surrogate reads as U+FFFD.
char32_t Next(const MCHAR* text, int len, int& i) {
    // Moves i past one unit, or two for a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200
    // = 0x1F600. The test against len keeps a high surrogate at the end from reading past the
    // text.
    char32_t c = text[i++];
    if (c >= 0xD800 && c <= 0xDBFF && i < len && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
        return 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    return c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c;
}

} // namespace

std::string FontError() {
    Fonts& f = F();
    std::lock_guard<std::mutex> lock(f.mutex);
    Open(f);
    return f.error;
}

TextMetrics MetricsOf(const FontStyle& style) {
    Fonts& f = F();
    std::lock_guard<std::mutex> lock(f.mutex);
    Face* face = FaceOf(f, style);
    return face ? MetricsLocked(*face, Pixels(style)) : TextMetrics{};
}

// Sums the same rounded advances that RasterText moves its pen by, so measured and drawn widths
// agree.
int TextWidth(const FontStyle& style, const MCHAR* text, int len) {
    Fonts& f = F();
    std::lock_guard<std::mutex> lock(f.mutex);
    Face* face = FaceOf(f, style);
    if (!face || !text) return 0;
    int w = 0;
    for (int i = 0; i < len;)
        w += GlyphOf(*face, Pixels(style), Next(text, len, i)).advance;
    return w;
}

int RasterText(const FontStyle& style, const MCHAR* text, int len, int x, int y,
               const std::function<void(int, int, std::uint8_t)>& put) {
    Fonts& f = F();
    std::unique_lock<std::mutex> lock(f.mutex);
    Face* face = FaceOf(f, style);
    if (!face) return -1;
    if (!text) return 0;
    int px = Pixels(style);
    int baseline = y + MetricsLocked(*face, px).ascent;
    struct Dot {
        int x, y;
        std::uint8_t c;
    };
    // Pixels are gathered under the lock and handed out after it is released, since glyphs and
    // face may be used only while it is held.
    std::vector<Dot> dots;
    int pen = x;
    for (int i = 0; i < len;) {
        const Glyph& g = GlyphOf(*face, px, Next(text, len, i));
        for (int r = 0; r < g.rows; ++r)
            for (int c = 0; c < g.width; ++c)
                if (std::uint8_t v = g.coverage[static_cast<size_t>(r) * g.width + c])
                    dots.push_back({pen + g.left + c, baseline - g.top + r, v});
        pen += g.advance;
    }
    lock.unlock(); // put may draw through other locks
    for (const Dot& d : dots)
        put(d.x, d.y, d.c);
    return pen - x;
}

} // namespace win32
