// The material base shared by texture maps, coordinate generators and output
// filters: a name, a G-buffer id, the update / reset / validity protocol, the
// material editor's parameter dialog and the viewport texture display.
//
// Base data in a scene file: MtlBase::Save writes, inside the chunk its caller
// opened, a name chunk (kMtlNameChunk: the name's UTF-16 units) and a G-buffer
// chunk (kMtlGBufChunk: one ULONG). MtlBase::Load reads them back from the open
// chunk; unknown chunks are skipped, a missing one leaves the value as it was.
// IO_ERROR for a chunk that cannot be opened or read, an odd or oversized name, or
// a G-buffer chunk of the wrong length; nothing is changed then. Save answers
// IO_ERROR at the first write the stream refuses.
//
// Assignment copies the base data only (what Clone needs); references and the
// derived class's state are left alone.
#pragma once

#include "platform/base/IOChunks.h"
#include "platform/base/MString.h"
#include "platform/base/Win32Types.h"
#include "platform/scene/Reference.h"

class BitArray;
class IMtlParams;
class ParamDlg;
class TexHandleMaker;

constexpr USHORT kMtlNameChunk = 0x1000;
constexpr USHORT kMtlGBufChunk = 0x1010;
// Longest name Load accepts, in UTF-16 units.
constexpr ULONG kMtlMaxNameUnits = 1u << 16;

// The chunk under which a material's base data is saved beside its own chunks.
constexpr USHORT kMtlBaseChunk = 0x4000;

class MtlBase : public ReferenceTarget {
  public:
    MtlBase() = default;
    MtlBase& operator=(const MtlBase& other);

    const MSTR& GetName() const { return name_; }
    void SetName(const MSTR& name) { name_ = name; }
    // "name (class name)", or the class name alone for an unnamed object: the
    // caption of a map button.
    MSTR GetFullName();
    ULONG GetGBufID() const { return gbufID_; }
    void SetGBufID(ULONG id) { gbufID_ = id; }

    // Brings the object to time t and narrows valid by the validity of what it
    // computed.
    virtual void Update(TimeValue t, Interval& valid) {}
    virtual void Reset() {}
    virtual Interval Validity(TimeValue t) { return FOREVER; }
    // The material editor's dialog for this object (null: none).
    virtual ParamDlg* CreateParamDlg(HWND hwMtlEdit, IMtlParams* imp) { return nullptr; }
    // Shading requirement flags of a sub-material, and the map channels it reads.
    virtual ULONG Requirements(int subMtlNum) { return 0; }
    virtual void MappingsRequired(int subMtlNum, BitArray& mapreq, BitArray& bumpreq) {}

    // Viewport display of the object as a texture.
    virtual BOOL SupportTexDisplay() { return FALSE; }
    virtual DWORD_PTR GetActiveTexHandle(TimeValue t, TexHandleMaker& thmaker) { return 0; }
    virtual void ActivateTexDisplay(BOOL onoff) {}

    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

  private:
    MSTR name_;
    ULONG gbufID_ = 0;
};

// The scene-file data of a material with fixed-size settings: the base data as
// chunk kMtlBaseChunk, then chunk `id` holding the `size` bytes. Load reads both
// back (a missing base chunk leaves the base data as it was; chunk `id` must be
// there and exactly `size` bytes long; other chunks are skipped); IO_ERROR leaves
// `data` as it was.
IOResult SaveMtlChunks(MtlBase& m, ISave* isave, USHORT id, const void* data, ULONG size);
IOResult LoadMtlChunks(MtlBase& m, ILoad* iload, USHORT id, void* data, ULONG size);
