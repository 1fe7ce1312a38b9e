// PNG files of images and of windows, through libpng.
//
// SaveWindowPng renders the window with its children (WindowImage.h) and writes
// it as an 8-bit RGBA PNG. ReadPng reads any PNG back as 8-bit RGBA. Failures
// (a file that cannot be opened, a damaged or truncated file) answer false with
// the reason in *error when given; nothing is left half-read.
//
//   SaveWindowPng(GetCommandPanel()->GetHWnd(), "rollouts.png");
#pragma once

#include <string>

#include "platform/win32/user/WindowImage.h"

bool WritePng(const std::string& path, const RgbaImage& image, std::string* error = nullptr);
bool ReadPng(const std::string& path, RgbaImage& image, std::string* error = nullptr);
bool SaveWindowPng(HWND hwnd, const std::string& path, std::string* error = nullptr);
