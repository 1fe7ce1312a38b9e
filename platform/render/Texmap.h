// Texture maps: materials of the texture-map super class that answer a colour, a
// mono value and a normal perturbation at a shading point, show themselves in the
// viewports as an image, and pass their texture-coordinate questions on to their
// coordinates generator.
//
// Evaluations run on the renderer's threads, several at once on one map; a map
// must answer them without changing shared state (or guard what it changes).
// Everything else runs on the user-interface thread.
#pragma once

#include "platform/geom/Color.h"
#include "platform/geom/Matrix3.h"
#include "platform/geom/Point3.h"
#include "platform/render/Dib.h"
#include "platform/render/MtlBase.h"
#include "platform/render/UVGen.h"

class ShadeContext;

// Requests a map answers with REF_STOP: the slot name of a sub-map (the record's
// address comes in place of the part mask; the map writes the name of sub-map
// `index`), and the slot's display dimension (nothing to write here).
constexpr RefMessage REFMSG_SUBMAP_SLOT_NAME = 251;
constexpr RefMessage REFMSG_SUBMAP_SLOT_DIM = 252;
struct SubMapSlotNameRecord {
    int index = 0;
    MSTR name;
};

class Texmap : public MtlBase {
  public:
    SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }

    virtual AColor EvalColor(ShadeContext& sc) = 0;
    // The mean of EvalColor's red, green and blue unless a map answers otherwise.
    virtual float EvalMono(ShadeContext& sc);
    virtual Point3 EvalNormalPerturb(ShadeContext& sc) = 0;

    virtual UVGen* GetTheUVGen() { return nullptr; }
    virtual void SetOutputLevel(TimeValue t, float v) {}
    // Whether the map's output means anything at this point (false: the caller may
    // skip it).
    virtual BOOL IsOutputMeaningful(ShadeContext& sc) { return FALSE; }

    // The map as an image for the viewports: a DIB the caller hands to the texture
    // maker (which then owns it) or frees with FreeDIB; null when none can be made.
    // valid is set to the image's validity.
    virtual BITMAPINFO* GetVPDisplayDIB(TimeValue t, TexHandleMaker& thmaker, Interval& valid,
                                        BOOL mono = FALSE, int forceW = 0, int forceH = 0) {
        return nullptr;
    }
    // The texture-coordinate queries, answered by the coordinates generator.
    virtual void GetUVTransform(Matrix3& uvtrans) { uvtrans.IdentityMatrix(); }
    virtual int GetTextureTiling() { return U_WRAP | V_WRAP; }
    virtual int GetUVWSource() { return 0; }
    virtual int GetMapChannel() { return 1; }
    virtual int MapSlotType() { return 0; }
};
