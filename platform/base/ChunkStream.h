// In-memory chunk streams: an ISave that writes into a byte buffer and an ILoad that
// reads such a buffer back. Used for scene files and by tests.
//
// Layout, little-endian, no padding:
//
//   chunk   = id (USHORT, 2 bytes) | length (ULONG, 4 bytes) | content (length bytes)
//   content = raw bytes, or a sequence of chunks (nested)
//
// The length counts the content only. Whether a chunk's content is data or nested
// chunks is known to the code that reads it: OpenChunk inside a chunk reads its
// content as chunks, Read reads it as bytes.
//
// Reading never passes the end of the open chunk (or of the buffer at the top level):
// a short Read returns IO_ERROR with what was available; a chunk header whose length
// runs past the end of its parent fails to open with IO_ERROR.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "IOChunks.h"
#include "MaxTypes.h"

class ChunkSaveStream : public ISave {
public:
    // Chunk ids and lengths are written in the header; EndChunk patches the length.
    void BeginChunk(USHORT id) override;
    // Closes the innermost open chunk; without an open chunk it does nothing.
    void EndChunk() override;
    // Appends nbytes; IO_ERROR (and *nwrit = 0) once the failure switch has tripped
    // or when buf is null with nbytes > 0. nwrit may be null.
    IOResult Write(const void* buf, ULONG nbytes, ULONG* nwrit) override;

    // Failure switches for tests. FailAfterWrites: the first k writes succeed, every
    // later one fails. FailAfterBytes: the stream takes k bytes (chunk headers
    // included), then a write that does not fit keeps what fits, answers IO_ERROR
    // with *nwrit the bytes kept, and every later write fails. A negative k
    // switches the failure off (the default).
    void FailAfterWrites(int k) { failAfterWrites_ = k; }
    void FailAfterBytes(long long k) { failAfterBytes_ = k; }
    // Number of Write calls that succeeded.
    int WriteCount() const { return writes_; }
    // True once a write or header was refused (switch, memory).
    bool Failed() const { return tripped_; }

    // True when every BeginChunk has had its EndChunk.
    bool Balanced() const { return open_.empty(); }
    const std::vector<BYTE>& Data() const { return data_; }
    void Clear() { data_.clear(); open_.clear(); writes_ = 0; tripped_ = false; }

private:
    // Whether n more bytes fit the byte switch; *taken is how many do.
    bool takeBytes(size_t n, size_t* taken);
    std::vector<BYTE> data_;
    std::vector<size_t> open_;   // offsets of the headers of the open chunks
    int failAfterWrites_ = -1;
    long long failAfterBytes_ = -1;
    bool tripped_ = false;
    int writes_ = 0;
};

class ChunkLoadStream : public ILoad {
public:
    ChunkLoadStream() = default;
    explicit ChunkLoadStream(std::vector<BYTE> data) : data_(std::move(data)) {}
    ChunkLoadStream(const BYTE* data, size_t n) : data_(data, data + n) {}

    // IO_OK and the chunk is open; IO_END when the current level holds no more bytes;
    // IO_ERROR for a partial header or a length past the end of the level (the
    // position is then left unchanged).
    IOResult OpenChunk() override;
    // Id and content length of the innermost open chunk; 0 when none is open.
    USHORT CurChunkID() override;
    ULONG CurChunkLength() override;
    USHORT PeekNextChunkID() override;
    // Skips what was not read of the innermost chunk; IO_ERROR when none is open.
    IOResult CloseChunk() override;
    IOResult Read(void* buf, ULONG nbytes, ULONG* nread) override;

    // Nesting depth: the number of open chunks.
    int Depth() const { return static_cast<int>(open_.size()); }

private:
    struct Open {
        USHORT id;
        size_t start;   // first content byte
        size_t end;     // one past the last content byte
    };
    size_t levelEnd() const { return open_.empty() ? data_.size() : open_.back().end; }
    bool header(size_t at, USHORT* id, ULONG* len) const;

    std::vector<BYTE> data_;
    std::vector<Open> open_;
    size_t pos_ = 0;
};
