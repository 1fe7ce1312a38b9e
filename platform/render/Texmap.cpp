// Texture-map defaults.
#include "Texmap.h"

#include "platform/params/ParamBlock2.h"

float Texmap::EvalMono(ShadeContext& sc) {
    const AColor c = EvalColor(sc);
    return (c.r + c.g + c.b) / 3.0f;
}

namespace {
// Lets parameter blocks hold maps (their texmap parameters store reference targets).
const bool kCastsInstalled = [] {
    SetTexmapRefCasts([](Texmap* m) -> ReferenceTarget* { return m; },
                      [](ReferenceTarget* r) { return dynamic_cast<Texmap*>(r); });
    return true;
}();
} // namespace
