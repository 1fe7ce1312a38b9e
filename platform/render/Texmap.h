// Texture maps: reference targets of the texture-map super class that answer a
// colour, a mono value and a normal perturbation at a shading point.
//
// Evaluations run on the renderer's threads, several at once on one map; a map
// must answer them without changing shared state (or guard what it changes).
// The material base (MtlBase: name, G-buffer id, update, validity, storage) joins
// below Texmap once the full texture-map framework stands.
#pragma once

#include "platform/geom/Color.h"
#include "platform/geom/Point3.h"
#include "platform/scene/Reference.h"

class ShadeContext;

class Texmap : public ReferenceTarget {
  public:
    SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }
    virtual AColor EvalColor(ShadeContext& sc) = 0;
    // The mean of EvalColor's red, green and blue unless a map answers otherwise.
    virtual float EvalMono(ShadeContext& sc);
    virtual Point3 EvalNormalPerturb(ShadeContext& sc) = 0;
};
