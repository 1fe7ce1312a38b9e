// The material base: its data and the scene-file chunks that hold it.
#include "MtlBase.h"

#include <algorithm>
#include <vector>

MtlBase& MtlBase::operator=(const MtlBase& other) {
    if (this != &other) {
        name_ = other.name_;
        gbufID_ = other.gbufID_;
    }
    return *this;
}

MSTR MtlBase::GetFullName() {
    MSTR cls;
    GetClassName(cls);
    if (name_.empty()) return cls;
    return name_ + u" (" + cls + u")";
}

namespace {

// A short write counts as failure even when the stream answers IO_OK.
bool WriteAll(ISave* isave, const void* data, ULONG n) {
    ULONG written = 0;
    return isave->Write(data, n, &written) == IO_OK && written == n;
}

bool ReadAll(ILoad* iload, void* data, ULONG n) {
    ULONG read = 0;
    return iload->Read(data, n, &read) == IO_OK && read == n;
}

} // namespace

IOResult MtlBase::Save(ISave* isave) {
    if (!isave) return IO_ERROR;
    // An empty name still gets its chunk, with no bytes in it, so that loading clears the target's
    // name instead of leaving the old one.
    isave->BeginChunk(kMtlNameChunk);
    const bool nameOk = name_.empty() || WriteAll(isave, name_.data(),
                                                  static_cast<ULONG>(name_.size() * sizeof(MCHAR)));
    isave->EndChunk();
    if (!nameOk) return IO_ERROR;
    isave->BeginChunk(kMtlGBufChunk);
    const ULONG id = gbufID_;
    const bool idOk = WriteAll(isave, &id, sizeof id);
    isave->EndChunk();
    return idOk ? IO_OK : IO_ERROR;
}

// Reads into local copies and commits them after the last chunk, so an error midway leaves the
// object unchanged. When a chunk is repeated, the last one wins.
IOResult MtlBase::Load(ILoad* iload) {
    if (!iload) return IO_ERROR;
    MSTR name = name_;
    ULONG gbufID = gbufID_;
    for (;;) {
        const IOResult open = iload->OpenChunk();
        if (open == IO_END) break;
        if (open != IO_OK) return IO_ERROR;
        const ULONG length = iload->CurChunkLength();
        bool ok = true;
        if (iload->CurChunkID() == kMtlNameChunk) {
            // Bounds the length before the buffer is sized from it: 6 bytes make 3 units, 7 are
            // refused, and 131072 is the most accepted.
            ok = length % sizeof(MCHAR) == 0 && length / sizeof(MCHAR) <= kMtlMaxNameUnits;
            if (ok) {
                name.assign(length / sizeof(MCHAR), u'\0');
                ok = length == 0 || ReadAll(iload, name.data(), length);
            }
        } else if (iload->CurChunkID() == kMtlGBufChunk) {
            ok = length == sizeof gbufID && ReadAll(iload, &gbufID, sizeof gbufID);
        }
        // CloseChunk comes first in the test so that a chunk with bad content is closed too.
        if (iload->CloseChunk() != IO_OK || !ok) return IO_ERROR;
    }
    name_ = std::move(name);
    gbufID_ = gbufID;
    return IO_OK;
}

IOResult SaveMtlChunks(MtlBase& m, ISave* isave, USHORT id, const void* data, ULONG size) {
    if (!isave) return IO_ERROR;
    isave->BeginChunk(kMtlBaseChunk);
    // The qualified call bypasses virtual dispatch; a derived Save built on this function would
    // otherwise call itself without end.
    const IOResult base = m.MtlBase::Save(isave);
    isave->EndChunk();
    if (base != IO_OK) return base;
    isave->BeginChunk(id);
    const bool ok = WriteAll(isave, data, size);
    isave->EndChunk();
    return ok ? IO_OK : IO_ERROR;
}

IOResult LoadMtlChunks(MtlBase& m, ILoad* iload, USHORT id, void* data, ULONG size) {
    if (!iload) return IO_ERROR;
    MtlBase base;
    // Starts from m's name and id, so a file without the base chunk just writes the same values
    // back.
    base = m;
    std::vector<BYTE> settings;
    bool seen = false;
    for (;;) {
        const IOResult open = iload->OpenChunk();
        if (open == IO_END) break;
        if (open != IO_OK) return IO_ERROR;
        bool ok = true;
        if (iload->CurChunkID() == kMtlBaseChunk) {
            ok = base.MtlBase::Load(iload) == IO_OK;
        } else if (iload->CurChunkID() == id) {
            // Unlike the base chunk, which may repeat, a second settings chunk makes the load
            // fail.
            ok = !seen && iload->CurChunkLength() == size;
            if (ok) {
                settings.resize(size);
                ok = size == 0 || ReadAll(iload, settings.data(), size);
            }
            seen = true;
        }
        if (iload->CloseChunk() != IO_OK || !ok) return IO_ERROR;
    }
    if (!seen) return IO_ERROR;
    // Both commits come after the last error exit. This assignment touches only the name and id,
    // and data must have room for size bytes.
    m = base;
    std::copy(settings.begin(), settings.end(), static_cast<BYTE*>(data));
    return IO_OK;
}
