// The part of a segment inside an axis-aligned box (Liang-Barsky), in double.
#pragma once

#include <algorithm>

// Narrows [t0, t1] (start with 0, 1) to the parameters of the segment a + t (b - a)
// that lie in the closed box [x0, x1] x [y0, y1]; false when none does.
inline bool ClipSegmentToBox(double ax, double ay, double bx, double by, double x0, double y0,
                             double x1, double y1, double& t0, double& t1) {
    const double dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0.0) {
            if (q[k] < 0.0) return false;
            continue;
        }
        double t = q[k] / p[k];
        if (p[k] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}
