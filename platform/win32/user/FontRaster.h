// Text drawn with FreeType in a DejaVu font from Debian's fonts-dejavu-core
// package, found at run time under /usr/share/fonts/truetype/dejavu (the folder
// can be overridden with the environment variable KESTRUM_FONT_DIR).
//
// Glyphs are rendered anti-aliased (8-bit coverage) with FreeType's light hinting,
// condensed to 80% of their width (the host's dialog font is narrower than DejaVu
// Sans, and the module's templates size their labels for it), and cached per
// face, size and code point. The same text, font and position give
// the same pixels on every run. Thread-safe.
//
// When the font file is missing, nothing is drawn, FontError() names the file that
// was looked for and the package that provides it, and text entry points answer
// FALSE.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/MaxTypes.h"

namespace win32 {

struct FontStyle {
    int pixelSize = 11; // em size in pixels
    bool bold = false;
};

// The dialog font: DejaVu Sans at 11 pixels, close to the host's 8-point dialog
// font at 96 dots per inch.
constexpr int kDialogFontPixels = 11;

struct TextMetrics {
    int ascent = 0; // baseline below the top of the line
    int height = 0; // line height (ascent + descent)
};

// Empty when the font is available, else what is missing.
std::string FontError();
TextMetrics MetricsOf(const FontStyle& font);
// Advance width of the text in pixels (UTF-16, len code units).
int TextWidth(const FontStyle& font, const MCHAR* text, int len);
// Calls put(x, y, coverage) for every pixel a glyph covers, the line's top-left at
// (x, y). Answers the advance width; -1 when the font is missing.
int RasterText(const FontStyle& font, const MCHAR* text, int len, int x, int y,
               const std::function<void(int, int, std::uint8_t)>& put);

} // namespace win32
