// Coordinates generators: where a map takes its texture coordinates from (map
// channel, explicit or other source), how they are tiled and mirrored, and the
// transform applied to them. GetNewDefaultUVGen makes the host's standard one
// (StdUVGen): channel 1, explicit coordinates, U and V wrapped, no offset,
// tiling 1, no rotation.
//
// StdUVGen is a complete scene object: it clones (all settings), saves and loads
// its base data and one chunk of its settings (IO_ERROR, its settings unchanged,
// for a chunk of another length or with a non-finite value), and resets to the
// defaults. Its values are constant over time.
#pragma once

#include "platform/params/ClassDesc2.h"
#include "platform/render/MtlBase.h"

class Matrix3;

// Texture tiling flags (GetTextureTiling).
constexpr int U_WRAP = 1 << 0;
constexpr int V_WRAP = 1 << 1;
constexpr int U_MIRROR = 1 << 2;
constexpr int V_MIRROR = 1 << 3;

// The super class of coordinates generators.
constexpr SClass_ID UVGEN_CLASS_ID = 0xC20;
constexpr Class_ID STDUV_CLASS_ID(0x3A1F0001, 0x0);

class UVGen : public MtlBase {
  public:
    SClass_ID SuperClassID() override { return UVGEN_CLASS_ID; }
    virtual void GetUVTransform(Matrix3& uvtrans) = 0;
    virtual int GetTextureTiling() = 0;
    virtual int GetUVWSource() = 0;
    virtual int GetMapChannel() = 0;
    virtual int GetSlotType() = 0;
};

class StdUVGen : public UVGen {
  public:
    StdUVGen();
    Class_ID ClassID() override { return STDUV_CLASS_ID; }
    void GetClassName(MSTR& s) override { s = u"UVGen"; }

    void GetUVTransform(Matrix3& uvtrans) override;
    int GetTextureTiling() override { return tiling_; }
    int GetUVWSource() override { return source_; }
    int GetMapChannel() override { return channel_; }
    int GetSlotType() override { return 0; }
    void SetTextureTiling(int flags) { tiling_ = flags; }
    void SetUVWSource(int source) { source_ = source; }
    // Channels below 1 are taken as 1.
    void SetMapChannel(int channel) { channel_ = channel < 1 ? 1 : channel; }
    void SetTiling(float u, float v) {
        uTiling_ = u;
        vTiling_ = v;
    }
    void SetOffset(float u, float v) {
        uOffset_ = u;
        vOffset_ = v;
    }
    void SetAngle(float wRadians) { wAngle_ = wRadians; }

    void Reset() override;
    // The map channel it reads.
    void MappingsRequired(int subMtlNum, BitArray& mapreq, BitArray& bumpreq) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

  private:
    int channel_, source_, tiling_;
    float uOffset_, vOffset_, uTiling_, vTiling_, wAngle_;
};

UVGen* GetNewDefaultUVGen();
// The descriptor that makes StdUVGen objects; it is in the host's class directory
// while this library is loaded, so scene files can make them again.
ClassDesc2* GetStdUVGenDesc();
