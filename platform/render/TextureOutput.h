// Output filters: what a map's result passes through before the map answers it.
// GetNewDefaultTextureOutput makes the host's standard filter (StdTexoutGen):
// output amount 1 and no inversion, which leaves every colour as it is.
//
// Filter multiplies red, green and blue by the output amount after inverting them
// (1 - c) when inversion is on; alpha passes unchanged. A mono value and a
// perturbation are scaled by the amount (a mono value inverted first).
//
// StdTexoutGen clones, saves and loads (IO_ERROR, its settings unchanged, for a
// settings chunk of another length or a non-finite amount) like StdUVGen, and its
// CreateParamDlg answers the output sub-dialog: a dialog without controls of its
// own that shows one filter (SetThing / GetThing), as a map's rollout carries it.
#pragma once

#include "platform/geom/Color.h"
#include "platform/params/ClassDesc2.h"
#include "platform/render/MtlBase.h"

constexpr SClass_ID TEXOUTPUT_CLASS_ID = 0xC40;
constexpr Class_ID STDTEXOUT_CLASS_ID(0x3A1F0002, 0x0);

class TextureOutput : public MtlBase {
  public:
    SClass_ID SuperClassID() override { return TEXOUTPUT_CLASS_ID; }
    virtual AColor Filter(const AColor& c) = 0;
    virtual float Filter(float f) = 0;
    virtual Point3 Filter(const Point3& p) = 0;
    virtual float GetOutputLevel(TimeValue t) = 0;
    virtual void SetOutputLevel(TimeValue t, float v) = 0;
    virtual void SetInvert(BOOL onoff) = 0;
    virtual BOOL GetInvert() = 0;
};

class StdTexoutGen : public TextureOutput {
  public:
    StdTexoutGen() { StdTexoutGen::Reset(); }
    Class_ID ClassID() override { return STDTEXOUT_CLASS_ID; }
    void GetClassName(MSTR& s) override { s = u"Output"; }

    AColor Filter(const AColor& c) override;
    float Filter(float f) override;
    Point3 Filter(const Point3& p) override { return p * level_; }
    float GetOutputLevel(TimeValue t) override { return level_; }
    // Non-finite levels are refused.
    void SetOutputLevel(TimeValue t, float v) override;
    void SetInvert(BOOL onoff) override { invert_ = onoff ? TRUE : FALSE; }
    BOOL GetInvert() override { return invert_; }

    void Reset() override;
    ParamDlg* CreateParamDlg(HWND hwMtlEdit, IMtlParams* imp) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

  private:
    float level_;
    BOOL invert_;
};

TextureOutput* GetNewDefaultTextureOutput();
// The descriptor that makes StdTexoutGen objects; in the host's class directory
// while this library is loaded.
ClassDesc2* GetStdTexoutGenDesc();
