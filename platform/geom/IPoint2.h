// Integer points in pixels: mouse positions in a viewport's client area.
#pragma once

class IPoint2 {
  public:
    int x = 0, y = 0;
    IPoint2() = default;
    IPoint2(int x_, int y_) : x(x_), y(y_) {}
    IPoint2 operator+(const IPoint2& o) const { return IPoint2(x + o.x, y + o.y); }
    IPoint2 operator-(const IPoint2& o) const { return IPoint2(x - o.x, y - o.y); }
    bool operator==(const IPoint2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const IPoint2& o) const { return !(*this == o); }
};
