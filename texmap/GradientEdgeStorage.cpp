// The edge-gradient map as a whole object: its scene-file chunks and its clone.
//
// Chunk 0x4001 holds a 32-bit marker count and then one 82-byte record per marker,
// little-endian, fields in this order: position (float), colour, transparency
// colour (4 floats each), colour-map and transparency-map switches (1 byte each),
// in and out shapes (int32 each), active and inactive display colours (4 floats
// each), flags (uint32). The maps are not in the record: they come back as the
// map's references 3 + 2k and 4 + 2k.
#include <bit>
#include <cmath>
#include <cstring>

#include "GradientEdge.h"
#include "platform/params/ParamBlock2.h"
#include "platform/render/TextureOutput.h"
#include "platform/render/UVGen.h"
#include "texmap/GradientEdgeClassDesc.h"

static_assert(std::endian::native == std::endian::little,
              "scene chunks are written as the host's bytes");

namespace {

constexpr float kLoadSnap = 0.0001f;

class RecordWriter {
  public:
    explicit RecordWriter(ISave* s) : s_(s) {}
    template <class T> bool Put(const T& v) {
        ULONG written = 0;
        ok_ = ok_ && s_->Write(&v, sizeof v, &written) == IO_OK && written == sizeof v;
        return ok_;
    }
    bool Put(const AColor& c) { return Put(c.r) && Put(c.g) && Put(c.b) && Put(c.a); }
    bool ok() const { return ok_; }

  private:
    ISave* s_;
    bool ok_ = true;
};

class RecordReader {
  public:
    explicit RecordReader(ILoad* l) : l_(l) {}
    template <class T> bool Get(T& v) {
        ULONG read = 0;
        ok_ = ok_ && l_->Read(&v, sizeof v, &read) == IO_OK && read == sizeof v;
        return ok_;
    }
    bool Get(AColor& c) { return Get(c.r) && Get(c.g) && Get(c.b) && Get(c.a); }

  private:
    ILoad* l_;
    bool ok_ = true;
};

bool Finite(const AColor& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

// One record over a marker that starts as the load's blank (flags 0, position 0,
// colours 0, display colours (1, 0, 0, 0) and (0, 1, 0, 0), both switches on,
// linear shapes); false when a read failed.
bool ReadRecord(RecordReader& r, RampMarker& m) {
    BYTE colorMapOn = 1, transparencyMapOn = 1;
    LONG inShape = 0, outShape = 0;
    ULONG flags = 0;
    if (!(r.Get(m.position) && r.Get(m.color) && r.Get(m.transparencyColor) && r.Get(colorMapOn) &&
          r.Get(transparencyMapOn) && r.Get(inShape) && r.Get(outShape) && r.Get(m.activeColor) &&
          r.Get(m.inactiveColor) && r.Get(flags)))
        return false;
    m.colorMapOn = colorMapOn ? 1 : 0;
    m.transparencyMapOn = transparencyMapOn ? 1 : 0;
    m.inShape = inShape;
    m.outShape = outShape;
    // Only the selection survives a load; no marker is being dragged.
    m.flags = flags & MarkerSelected;
    return true;
}

} // namespace

IOResult GradientEdge::Save(ISave* isave) {
    if (!isave) return IO_ERROR;
    isave->BeginChunk(kMtlBaseChunk);
    const IOResult base = MtlBase::Save(isave);
    isave->EndChunk();
    if (base != IO_OK) return base;

    isave->BeginChunk(kGradientEdgeMarkersChunk);
    RecordWriter w(isave);
    w.Put(static_cast<ULONG>(markerCount()));
    for (const RampMarker& m : ramp.Markers())
        if (!(w.Put(m.position) && w.Put(m.color) && w.Put(m.transparencyColor) &&
              w.Put(m.colorMapOn) && w.Put(m.transparencyMapOn) &&
              w.Put(static_cast<LONG>(m.inShape)) && w.Put(static_cast<LONG>(m.outShape)) &&
              w.Put(m.activeColor) && w.Put(m.inactiveColor) && w.Put(static_cast<ULONG>(m.flags))))
            break;
    isave->EndChunk();
    return w.ok() ? IO_OK : IO_ERROR;
}

IOResult GradientEdge::Load(ILoad* iload) {
    if (!iload) return IO_ERROR;
    if (iload->PeekNextChunkID() == kMtlBaseChunk) {
        if (iload->OpenChunk() != IO_OK) return IO_ERROR;
        const IOResult base = MtlBase::Load(iload);
        iload->CloseChunk();
        if (base != IO_OK) return base;
    }
    if (iload->PeekNextChunkID() != kGradientEdgeMarkersChunk) {
        ClearEdgeCache();
        return IO_OK;
    }
    if (iload->OpenChunk() != IO_OK) return IO_ERROR;
    const ULONG length = iload->CurChunkLength();
    RecordReader r(iload);
    ULONG count = 0;
    bool readFailed = !r.Get(count);
    RampMarkers markers;
    // Never more than the chunk can hold, whatever the count says.
    const ULONG room = length >= 4 ? (length - 4) / kMarkerRecordBytes : 0;
    markers.reserve(std::min(count, room));
    for (ULONG i = 0; !readFailed && i < count; ++i) {
        RampMarker m;
        if (!ReadRecord(r, m)) {
            readFailed = true;
            break;
        }
        if (!std::isfinite(m.position) || !Finite(m.color) || !Finite(m.transparencyColor) ||
            !Finite(m.activeColor) || !Finite(m.inactiveColor))
            continue;
        if (m.position > 1.0f) m.position = 1.0f;
        if (m.position < kLoadSnap) m.position = 0.0f;
        markers.push_back(m);
    }
    iload->CloseChunk();
    EditMarkers([&] {
        if (markers.empty()) {
            ramp.Reset();
            return;
        }
        ramp.ReplaceMarkers(std::move(markers));
        const RampMarker* first = ramp.FirstWithFlags(MarkerSelected);
        ramp.SelectMarker(first ? ramp.IndexOf(first) : 0);
    });
    ClearEdgeCache();
    return readFailed ? IO_ERROR : IO_OK;
}

ReferenceTarget* GradientEdge::Clone(RemapDir& remap) {
    auto* m =
        dynamic_cast<GradientEdge*>(static_cast<Animatable*>(GetGradientEdgeDesc()->Create(FALSE)));
    if (!m) return nullptr;
    *static_cast<MtlBase*>(m) = *this;
    // A part whose clone fails keeps the new map's own default part.
    auto cloneInto = [&](int ref, ReferenceTarget* from) {
        ReferenceTarget* to = remap.CloneRef(from);
        if (to || !from) m->ReplaceReference(ref, to);
    };
    cloneInto(1, pblock);
    cloneInto(0, uvGen);
    cloneInto(2, texout);
    m->params.Store(params.Load());
    RampMarkers markers;
    for (const RampMarker& k : ramp.Markers()) {
        RampMarker copy = k.Duplicate();
        copy.colorMap = copy.transparencyMap = nullptr;
        markers.push_back(copy);
    }
    m->ramp.markerSize = ramp.markerSize;
    m->EditMarkers([&] { m->ramp.ReplaceMarkers(std::move(markers)); });
    for (int k = 0; k < markerCount(); ++k) {
        const RampMarker& src = ramp.Markers()[k];
        if (src.colorMap)
            m->ReplaceReference(kFirstMarkerRef + 2 * k, remap.CloneRef(src.colorMap));
        if (src.transparencyMap)
            m->ReplaceReference(kFirstMarkerRef + 2 * k + 1, remap.CloneRef(src.transparencyMap));
    }
    m->validity.SetEmpty();
    m->dlgProc = nullptr;
    m->ramp.SelectMarker(0);
    m->ClearEdgeCache();
    m->ReleaseViewportTexture();
    BaseClone(this, m, remap);
    return m;
}
