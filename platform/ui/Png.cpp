// libpng writing and reading, with libpng's errors turned into false answers.
#include "Png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace {

// libpng's errors end in the caller's setjmp, quietly; warnings are dropped.
void OnError(png_structp png, png_const_charp) {
    // libpng requires that an error handler never returns. The jump lands in the setjmp of the
    // running read or write, which then yields 1 and takes its failure branch.
    png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

void Fail(std::string* error, const std::string& what) {
    if (error) *error = what;
}

// Closes the file on every return path. It is created before setjmp, so an error jump does not
// skip its destructor.
struct File {
    std::FILE* f = nullptr;
    ~File() {
        if (f) std::fclose(f);
    }
};

} // namespace

bool WritePng(const std::string& path, const RgbaImage& image, std::string* error) {
    // Guarantees that the row pointers made below stay inside the buffer: a 2 by 3 image must hold
    // exactly 2 * 3 * 4 = 24 bytes.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
        Fail(error, "empty or malformed image");
        return false;
    }
    File file;
    file.f = std::fopen(path.c_str(), "wb");
    if (!file.f) {
        Fail(error, "cannot open " + path + " for writing");
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        // Also reached when png itself is null, which libpng's destroy call accepts.
        png_destroy_write_struct(&png, nullptr);
        Fail(error, "libpng could not start");
        return false;
    }
    // Built before setjmp, so that a jump cannot bypass its destructor.
    std::vector<png_bytep> rows(static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        rows[y] = const_cast<png_bytep>(&image.rgba[static_cast<size_t>(y) * image.width * 4]);
    // Yields 0 when first called and 1 after an error; it has to stand before the libpng calls
    // that can fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        Fail(error, "libpng failed writing " + path);
        return false;
    }
    png_init_io(png, file.f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool ReadPng(const std::string& path, RgbaImage& image, std::string* error) {
    File file;
    file.f = std::fopen(path.c_str(), "rb");
    if (!file.f) {
        Fail(error, "cannot open " + path);
        return false;
    }
    unsigned char sig[8];
    // A file shorter than eight bytes is refused here too.
    if (std::fread(sig, 1, 8, file.f) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
        Fail(error, path + " is not a PNG file");
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        Fail(error, "libpng could not start");
        return false;
    }
    // Filled inside the protected part; kept outside it so a jump cannot leak them.
    std::vector<unsigned char> pixels;
    std::vector<png_bytep> rows;
    // Both change after setjmp, so their values are unreliable after a jump; the failure branch
    // must not read them.
    png_uint_32 w = 0, h = 0;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        Fail(error, path + " is damaged or truncated");
        return false;
    }
    png_init_io(png, file.f);
    // Tells libpng that the eight signature bytes were already read; otherwise it would look for
    // them again at the current position.
    png_set_sig_bytes(png, 8);
    // Must be set before the header is read. A larger width or height ends in the failure branch,
    // which caps the pixel buffer at 16384 * 16384 * 4 bytes, or 1 GiB.
    png_set_user_limits(png, 16384, 16384);
    png_read_info(png, info);
    w = png_get_image_width(png, info);
    h = png_get_image_height(png, info);
    int colour = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
    // The conversions from here on bring every kind of PNG to 8-bit RGBA, the four bytes per pixel
    // on which the buffer size below depends.
    if (depth == 16) png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Adds an opaque alpha byte only where neither an alpha channel nor a tRNS chunk supplies one.
    if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Applies the conversions to the row layout, so it must follow them all and come before the
    // image is read.
    png_read_update_info(png, info);
    pixels.resize(static_cast<size_t>(w) * h * 4);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = &pixels[static_cast<size_t>(y) * w * 4];
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // The caller's image is first touched here, so a failed read leaves it unchanged.
    image.width = static_cast<int>(w);
    image.height = static_cast<int>(h);
    image.rgba.swap(pixels);
    return true;
}

bool SaveWindowPng(HWND hwnd, const std::string& path, std::string* error) {
    // An empty rendering is refused by WritePng's size check before the file is opened.
    return WritePng(path, RenderWindowImage(hwnd), error);
}
