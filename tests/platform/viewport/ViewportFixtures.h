// Helpers shared by the viewport tests.
#pragma once

#include <string>

#include "platform/viewport/GraphicsWindow.h"

namespace vptest {

// A point from any mix of number types.
inline Point3 P(double x, double y, double z) {
    return Point3(x, y, z);
}

// One character per pixel of the graphics window's image: '.' the clear colour,
// then the characters of `legend` for its colours in order, '#' anything else.
inline std::string Dump(GraphicsWindow& gw, const std::vector<std::pair<char, COLORREF>>& legend) {
    COLORREF clear = PackColor(gw.getColor(CLEAR_COLOR));
    clear = RGB(clear & 0xFF, (clear >> 8) & 0xFF, (clear >> 16) & 0xFF);
    std::string s;
    for (int y = 0; y < gw.getWinSizeY(); ++y) {
        for (int x = 0; x < gw.getWinSizeX(); ++x) {
            COLORREF c = gw.Pixel(x, y);
            char ch = c == clear ? '.' : '#';
            for (const auto& [k, v] : legend)
                if (c == v && ch == '#') ch = k;
            s += ch;
        }
        s += '\n';
    }
    return s;
}

} // namespace vptest
