// The standard output filter and its (control-less) sub-dialog.
#include "TextureOutput.h"

#include <cmath>
#include <new>

#include "platform/core/ClassDirectory.h"

#include "platform/render/ParamDlg.h"

namespace {

constexpr USHORT kSettingsChunk = 0x2100;

// Written to the file byte for byte, so changing its size makes Load refuse chunks saved earlier.
struct Settings {
    float level;
    LONG invert;
};

class StdTexoutGenClassDesc : public ClassDesc2 {
  public:
    void* Create(BOOL) override { return GetNewDefaultTextureOutput(); }
    const MCHAR* ClassName() override { return u"Output"; }
    SClass_ID SuperClassID() override { return TEXOUTPUT_CLASS_ID; }
    Class_ID ClassID() override { return STDTEXOUT_CLASS_ID; }
};

// Refers to the filter without owning it. DeleteThis deletes the dialog, so it must be created
// with new.
class TexoutParamDlg : public ParamDlg {
  public:
    explicit TexoutParamDlg(ReferenceTarget* thing) : thing_(thing) {}
    Class_ID ClassID() override { return STDTEXOUT_CLASS_ID; }
    void SetThing(ReferenceTarget* m) override { thing_ = m; }
    ReferenceTarget* GetThing() override { return thing_; }
    void SetTime(TimeValue) override {}
    void ReloadDialog() override {}
    void DeleteThis() override { delete this; }
    void ActivateDlg(BOOL) override {}

  private:
    ReferenceTarget* thing_;
};

} // namespace

AColor StdTexoutGen::Filter(const AColor& c) {
    AColor out = c;
    if (invert_) out = AColor(1.0f - c.r, 1.0f - c.g, 1.0f - c.b, c.a);
    // The amount applies after inversion: red 0.2, inverted at level 0.5, gives (1 - 0.2) * 0.5 =
    // 0.4. Nothing is clamped, so level 2 takes 0.8 to 1.6.
    return AColor(out.r * level_, out.g * level_, out.b * level_, out.a);
}

float StdTexoutGen::Filter(float f) {
    return (invert_ ? 1.0f - f : f) * level_;
}

void StdTexoutGen::SetOutputLevel(TimeValue, float v) {
    // A NaN or infinite level would spread to every filtered colour, so the previous level stays
    // in force.
    if (std::isfinite(v)) level_ = v;
}

// The constructor relies on this to give the fields their first values, so a new field must be set
// here too.
void StdTexoutGen::Reset() {
    level_ = 1.0f;
    invert_ = FALSE;
}

ParamDlg* StdTexoutGen::CreateParamDlg(HWND, IMtlParams*) {
    return new (std::nothrow) TexoutParamDlg(this);
}

ReferenceTarget* StdTexoutGen::Clone(RemapDir& remap) {
    auto* c = new (std::nothrow) StdTexoutGen;
    if (!c) return nullptr;
    *static_cast<MtlBase*>(c) = *this;
    // The assignment above copies only the MtlBase part; this class's own fields have to be copied
    // one by one.
    c->level_ = level_;
    c->invert_ = invert_;
    BaseClone(this, c, remap);
    return c;
}

IOResult StdTexoutGen::Save(ISave* isave) {
    const Settings s{level_, invert_};
    return SaveMtlChunks(*this, isave, kSettingsChunk, &s, sizeof s);
}

IOResult StdTexoutGen::Load(ILoad* iload) {
    // Reading into a local keeps level_ and invert_ untouched until both the chunk and the level
    // have passed.
    Settings s{};
    if (LoadMtlChunks(*this, iload, kSettingsChunk, &s, sizeof s) != IO_OK ||
        !std::isfinite(s.level))
        return IO_ERROR;
    level_ = s.level;
    // Any non-zero stored value becomes TRUE, so GetInvert answers only TRUE or FALSE.
    invert_ = s.invert ? TRUE : FALSE;
    return IO_OK;
}

TextureOutput* GetNewDefaultTextureOutput() {
    return new (std::nothrow) StdTexoutGen;
}

namespace {
// Scene files make the maps' standard parts again through the host's directory.
HostClassEntry<StdTexoutGenClassDesc> registered;
} // namespace

ClassDesc2* GetStdTexoutGenDesc() {
    // Points into a static object, so the caller must not delete it.
    return &registered.desc;
}
