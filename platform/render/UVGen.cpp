// The standard coordinates generator.
#include "UVGen.h"

#include <cmath>
#include <new>

#include "platform/core/ClassDirectory.h"

#include "platform/geom/BitArray.h"
#include "platform/geom/Matrix3.h"

namespace {

constexpr USHORT kSettingsChunk = 0x2000;

// This is the chunk's exact layout; Save fills it by position, so the order of its members matters
// there.
struct Settings {
    LONG channel, source, tiling;
    float uOffset, vOffset, uTiling, vTiling, wAngle;
};

class StdUVGenClassDesc : public ClassDesc2 {
  public:
    void* Create(BOOL) override { return GetNewDefaultUVGen(); }
    const MCHAR* ClassName() override { return u"UVGen"; }
    SClass_ID SuperClassID() override { return UVGEN_CLASS_ID; }
    Class_ID ClassID() override { return STDUV_CLASS_ID; }
};

} // namespace

StdUVGen::StdUVGen() {
    // The fields have no initialisers of their own, so Reset must set every one of them.
    StdUVGen::Reset();
}

void StdUVGen::Reset() {
    channel_ = 1;
    source_ = 0;
    tiling_ = U_WRAP | V_WRAP;
    uOffset_ = vOffset_ = 0.0f;
    uTiling_ = vTiling_ = 1.0f;
    wAngle_ = 0.0f;
}

// Moving the centre (0.5, 0.5) to the origin first makes tiling and rotation act about the middle
// of the texture. With U tiling 2 and no rotation or offset, u = 0.75 goes to 0.25, 0.5 and then
// 1.0. The offset comes last, so tiling does not scale it.
void StdUVGen::GetUVTransform(Matrix3& uvtrans) {
    uvtrans.IdentityMatrix();
    uvtrans.Translate(Point3(-0.5f, -0.5f, 0.0f));
    // TRUE scales the translation made so far as well; otherwise the shift by -0.5 would keep its
    // size and tiling would not be centred.
    uvtrans.Scale(Point3(uTiling_, vTiling_, 1.0f), TRUE);
    uvtrans.RotateZ(wAngle_);
    uvtrans.Translate(Point3(0.5f + uOffset_, 0.5f + vOffset_, 0.0f));
}

void StdUVGen::MappingsRequired(int, BitArray& mapreq, BitArray&) {
    // Channel 3 needs bits 0 to 3, hence size 4. The second argument keeps the bits already set,
    // so requests from other maps survive the growth.
    if (channel_ >= mapreq.GetSize()) mapreq.SetSize(channel_ + 1, 1);
    mapreq.Set(channel_);
}

ReferenceTarget* StdUVGen::Clone(RemapDir& remap) {
    auto* c = new (std::nothrow) StdUVGen;
    if (!c) return nullptr;
    *static_cast<MtlBase*>(c) = *this;
    // Only the base part was copied above; a new setting must be added here as well as in
    // Settings, Reset, Save and Load.
    c->channel_ = channel_;
    c->source_ = source_;
    c->tiling_ = tiling_;
    c->uOffset_ = uOffset_;
    c->vOffset_ = vOffset_;
    c->uTiling_ = uTiling_;
    c->vTiling_ = vTiling_;
    c->wAngle_ = wAngle_;
    BaseClone(this, c, remap);
    return c;
}

IOResult StdUVGen::Save(ISave* isave) {
    const Settings s{channel_, source_, tiling_, uOffset_, vOffset_, uTiling_, vTiling_, wAngle_};
    return SaveMtlChunks(*this, isave, kSettingsChunk, &s, sizeof s);
}

IOResult StdUVGen::Load(ILoad* iload) {
    Settings s{};
    if (LoadMtlChunks(*this, iload, kSettingsChunk, &s, sizeof s) != IO_OK) return IO_ERROR;
    // All floats are checked before the first member is assigned, so a bad value cannot leave the
    // settings half loaded.
    const float values[] = {s.uOffset, s.vOffset, s.uTiling, s.vTiling, s.wAngle};
    for (float v : values)
        if (!std::isfinite(v)) return IO_ERROR;
    // Keeps the rule of SetMapChannel; the channel later serves as a bit index in
    // MappingsRequired.
    channel_ = s.channel < 1 ? 1 : s.channel;
    source_ = s.source;
    // Drops bits that are no tiling flag: 21 becomes 5, which is U_WRAP with U_MIRROR.
    tiling_ = s.tiling & (U_WRAP | V_WRAP | U_MIRROR | V_MIRROR);
    uOffset_ = s.uOffset;
    vOffset_ = s.vOffset;
    uTiling_ = s.uTiling;
    vTiling_ = s.vTiling;
    wAngle_ = s.wAngle;
    return IO_OK;
}

UVGen* GetNewDefaultUVGen() {
    return new (std::nothrow) StdUVGen;
}

namespace {
// Scene files make the maps' standard parts again through the host's directory.
HostClassEntry<StdUVGenClassDesc> registered;
} // namespace

ClassDesc2* GetStdUVGenDesc() {
    return &registered.desc;
}
