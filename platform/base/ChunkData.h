// One chunk's raw data, written and read as little-endian values.
//
// ChunkDataWriter collects the values of one chunk and hands them to the stream in
// a single Write when the chunk ends; the first failed write sticks, so a caller
// checks ok() once at the end. ChunkDataReader reads the whole open chunk (in
// blocks, so a length that claims more than the stream holds never makes it
// allocate that much up front) and then hands out values; reading past the
// chunk's bytes answers false.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "IOChunks.h"
#include "MaxTypes.h"

class ChunkDataWriter {
  public:
    explicit ChunkDataWriter(ISave* s) : s_(s) {}
    void Begin(USHORT id);
    // Writes what was collected and closes the chunk.
    void End();
    void U32(ULONG v);
    void I32(LONG v) { U32(static_cast<ULONG>(v)); }
    void F32(float f);
    void Bytes(const void* p, size_t n);
    // A point (x, y, z floats).
    template <class P> void Point(const P& p) {
        F32(p.x);
        F32(p.y);
        F32(p.z);
    }
    // Every Write so far succeeded.
    bool ok() const { return ok_; }

  private:
    ISave* s_;
    std::vector<BYTE> buf_;
    bool ok_ = true;
};

class ChunkDataReader {
  public:
    // Reads the open chunk's len bytes; false when the stream holds fewer.
    bool Fill(ILoad* l, ULONG len);
    // The same for the current chunk's whole length.
    bool Fill(ILoad* l) { return Fill(l, l->CurChunkLength()); }
    bool U32(ULONG* v);
    bool I32(LONG* v);
    bool F32(float* f);
    bool Byte(BYTE* b);
    bool Bytes(void* p, size_t n);
    template <class P> bool Point(P* p) { return F32(&p->x) && F32(&p->y) && F32(&p->z); }
    size_t Left() const { return buf_.size() - at_; }

  private:
    std::vector<BYTE> buf_;
    size_t at_ = 0;
};

// Reads the one chunk `id` of the current level: fills a reader with its content and
// hands it to read(reader), which answers whether the content held together. Other
// chunks are skipped. IO_ERROR when the chunk is missing or repeated, when a chunk
// cannot be opened, when read answers false and when memory runs out.
template <class Read> IOResult ReadSingleChunk(ILoad* iload, USHORT id, Read&& read) {
    if (!iload) return IO_ERROR;
    bool ok = true, seen = false;
    try {
        for (;;) {
            const IOResult open = iload->OpenChunk();
            if (open == IO_END) break;
            if (open != IO_OK) return IO_ERROR;
            if (iload->CurChunkID() == id) {
                ChunkDataReader r;
                ok = !seen && r.Fill(iload) && read(r);
                seen = true;
            }
            if (iload->CloseChunk() != IO_OK) ok = false;
            if (!ok) break;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    return ok && seen ? IO_OK : IO_ERROR;
}
