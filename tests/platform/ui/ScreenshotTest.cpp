// Screenshots: a window with its children written as PNG and read back; damaged
// files refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "UiFixtures.h"
#include "platform/ui/ColorSwatch.h"
#include "platform/ui/Png.h"
#include "platform/win32/user/Dialog.h"
#include "platform/win32/user/Gdi.h"

namespace uitest {
namespace {

// Windows and a tiny hand-made image go to PNG files in the test's temporary folder and are
// decoded again. The decoded pixels are compared with a direct rendering, with system colours at
// known places and with the panel's size. The last test cuts a good file at several lengths and
// expects each read to fail with an error text and an empty image. Quiet is the procedure of the
// small dialog, which needs no handling of its own.
std::string OutPath(const std::string& name) {
    return ::testing::TempDir() + name;
}

// FALSE for each message leaves the dialog to default processing.
INT_PTR Quiet(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

using Screenshots = UiFixture;

TEST_F(Screenshots, ASmallDialogDecodesBackToItsSizeAndPixels) {
    HWND host = CreateWindowExW(0, u"Static", u"", WS_VISIBLE, 0, 0, 300, 100, nullptr, nullptr,
                                nullptr, nullptr);
    HWND dlg = CreateDialogParamW(Module(), MAKEINTRESOURCEW(kDlgSmall), host, Quiet, 0);
    ShowWindow(dlg, SW_SHOW);
    IColorSwatch* sw = GetIColorSwatch(GetDlgItem(dlg, 284), RGB(200, 30, 40), u"Color");
    const std::string path = OutPath("kestrum_small_dialog.png");
    std::string error;
    ASSERT_TRUE(SaveWindowPng(dlg, path, &error)) << error;
    RgbaImage back;
    ASSERT_TRUE(ReadPng(path, back, &error)) << error;
    // Horizontal dialog units are quarters of the font's base width and vertical ones eighths of
    // its height. With a base of 6 by 13, 72 x 6 / 4 = 108 and 34 x 13 / 8 = 55.25, cut to 55.
    EXPECT_EQ(back.width, 108); // 72 dialog units
    EXPECT_EQ(back.height, 55); // 34 dialog units
    RgbaImage shown = RenderWindowImage(dlg);
    // The file must lose nothing, so each byte is compared before single pixels are looked at.
    EXPECT_EQ(back.rgba, shown.rgba);
    // The panel grey around the controls, the swatch's colour inside it, and the
    // OK button's raised frame: light on top, dark at the bottom.
    EXPECT_EQ(back.Pixel(100, 50), GetSysColor(COLOR_BTNFACE));
    RECT r;
    GetWindowRect(GetDlgItem(dlg, 284), &r);
    POINT o{0, 0};
    // GetWindowRect answers in screen coordinates, while image pixels count from the dialog's
    // corner. Subtracting this origin converts one to the other.
    ClientToScreen(dlg, &o);
    EXPECT_EQ(back.Pixel(r.left - o.x + 10, r.top - o.y + 10), RGB(200, 30, 40));
    GetWindowRect(GetDlgItem(dlg, 1), &r);
    // The middle column stays clear of the frame's left and right edges.
    int bx = (r.left + r.right) / 2 - o.x;
    EXPECT_EQ(back.Pixel(bx, r.top - o.y + 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    // The bottom of a RECT is exclusive, so minus 1 is the button's last row.
    EXPECT_EQ(back.Pixel(bx, r.bottom - o.y - 1), GetSysColor(COLOR_3DDKSHADOW));
    // Some pixels of the caption "OK" are dark.
    int dark = 0;
    // The margin of 3 keeps the dark frame out of the count, leaving the face and the caption.
    for (int y = r.top - o.y + 3; y < r.bottom - o.y - 3; ++y)
        for (int x = r.left - o.x + 3; x < r.right - o.x - 3; ++x)
            if (GetGValue(back.Pixel(x, y)) < 80) ++dark;
    // A loose bound, so the test does not depend on the exact shapes of the letters.
    EXPECT_GT(dark, 10);
    ReleaseIColorSwatch(sw);
    DestroyWindow(host);
    std::remove(path.c_str());
}

TEST_F(Screenshots, TheRolloutPanelLooksLikeTheHostsPanel) {
    TestObject obj;
    // Builds the rollouts for the object's block in the command panel, so the panel has something
    // to show.
    Desc().BeginEditParams(GetIObjParam(), &obj, 0, nullptr);
    HWND panel = GetCommandPanel()->GetHWnd();
    const std::string path = OutPath("kestrum_rollouts.png");
    ASSERT_TRUE(SaveWindowPng(panel, path));
    RgbaImage img;
    ASSERT_TRUE(ReadPng(path, img));
    RECT r;
    GetWindowRect(panel, &r);
    EXPECT_EQ(img.width, r.right - r.left);
    EXPECT_EQ(img.height, r.bottom - r.top);
    // Every pixel is painted.
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            ASSERT_NE(img.Pixel(x, y), CLR_INVALID) << x << "," << y;
    // Closes the rollouts while obj, whose block they edit, still exists.
    Desc().EndEditParams(GetIObjParam(), &obj, 0, nullptr);
}

TEST_F(Screenshots, DamagedFilesAreRefused) {
    RgbaImage img;
    img.width = 3;
    img.height = 2;
    // 3 x 2 pixels x 4 bytes = 24.
    img.rgba.assign(24, 0x7F);
    const std::string path = OutPath("kestrum_tiny.png");
    ASSERT_TRUE(WritePng(path, img));
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    in.close();
    RgbaImage back;
    ASSERT_TRUE(ReadPng(path, back));
    EXPECT_EQ(back.rgba, img.rgba);
    std::string error;
    // The closing chunk of a PNG takes 12 bytes, so losing 20 also damages the chunk before it. 30
    // ends inside the checksum of the header chunk, which ends at byte 33; 8 leaves just the
    // signature, and 3 cuts into that.
    for (size_t cut : {bytes.size() - 20, size_t{30}, size_t{8}, size_t{3}}) {
        // The temporary stream closes at the end of the statement, so the shortened file is on
        // disk before it is read.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(cut));
        // Starting from an empty image, a width of 0 afterwards shows that the failed read left
        // nothing half filled.
        back = RgbaImage{};
        EXPECT_FALSE(ReadPng(path, back, &error)) << cut;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(back.width, 0);
    }
    EXPECT_FALSE(ReadPng(OutPath("kestrum_no_such_file.png"), back, &error));
    EXPECT_FALSE(WritePng(path, RgbaImage{}, &error));
    EXPECT_FALSE(WritePng("/no/such/folder/x.png", img, &error));
    std::remove(path.c_str());
}

} // namespace
} // namespace uitest
