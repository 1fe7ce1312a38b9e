/*
 * Writes and reads nested chunks in a byte vector, with a stack of open chunks on each side. The
 * saver puts down a header with length zero and stores its offset, then fills in the length when
 * the chunk closes. The loader keeps one position, and the end of the innermost open chunk limits
 * what opening and reading may touch.
 */
#include "ChunkStream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr size_t kHeaderSize = 6;   // USHORT id + ULONG length
// Takes the place of an offset in open_ for a refused header, so that its EndChunk pops this entry
// and not the parent's.
constexpr size_t kNotWritten = static_cast<size_t>(-1);

void putU32(BYTE* p, ULONG v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

}  // namespace

bool ChunkSaveStream::takeBytes(size_t n, size_t* taken) {
    *taken = n;
    if (tripped_) {
        *taken = 0;
        return false;
    }
    if (failAfterBytes_ < 0) return true;
    // The limit may be set below what data_ already holds; without the clamp the negative
    // difference would turn into a huge unsigned room. With a limit of 10, 8 bytes stored and n 6,
    // room is 2.
    const auto room = static_cast<unsigned long long>(std::max(0LL, failAfterBytes_ - static_cast<long long>(data_.size())));
    if (n <= room) return true;
    *taken = static_cast<size_t>(room);
    tripped_ = true;
    return false;
}

void ChunkSaveStream::BeginChunk(USHORT id) {
    size_t taken = 0;
    if (!takeBytes(kHeaderSize, &taken)) {
        // A header that does not fit is not written; its EndChunk patches nothing.
        open_.push_back(kNotWritten);
        return;
    }
    try {
        const size_t at = data_.size();
        data_.resize(at + kHeaderSize, 0);
        data_[at] = static_cast<BYTE>(id & 0xFF);
        data_[at + 1] = static_cast<BYTE>(id >> 8);
        open_.push_back(at);
    } catch (const std::bad_alloc&) {
        // Out of memory: the stream fails from here on.
        tripped_ = true;
        open_.push_back(kNotWritten);
    }
}

void ChunkSaveStream::EndChunk() {
    if (open_.empty()) return;
    const size_t at = open_.back();
    open_.pop_back();
    if (at == kNotWritten) return;
    // For an outer header at 0 and an inner one at 6 with 4 bytes of content, the size is 16: the
    // inner length is 16 - 6 - 6 = 4, the outer 16 - 0 - 6 = 10.
    putU32(&data_[at + 2], static_cast<ULONG>(data_.size() - at - kHeaderSize));
}

IOResult ChunkSaveStream::Write(const void* buf, ULONG nbytes, ULONG* nwrit) {
    if (nwrit) *nwrit = 0;
    if (failAfterWrites_ >= 0 && writes_ >= failAfterWrites_) {
        tripped_ = true;
        return IO_ERROR;
    }
    if (nbytes > 0 && !buf) return IO_ERROR;
    size_t taken = 0;
    const bool fits = takeBytes(nbytes, &taken);
    try {
        const BYTE* b = static_cast<const BYTE*>(buf);
        if (taken > 0) data_.insert(data_.end(), b, b + taken);
    } catch (const std::bad_alloc&) {
        tripped_ = true;
        return IO_ERROR;
    }
    if (nwrit) *nwrit = static_cast<ULONG>(taken);
    if (!fits) return IO_ERROR;
    ++writes_;
    return IO_OK;
}

bool ChunkLoadStream::header(size_t at, USHORT* id, ULONG* len) const {
    const size_t end = levelEnd();
    // The order matters: end - at is unsigned and would wrap if at were past end.
    if (at > end || end - at < kHeaderSize) return false;
    const BYTE* p = &data_[at];
    *id = static_cast<USHORT>(p[0] | (p[1] << 8));
    *len = static_cast<ULONG>(p[2]) | (static_cast<ULONG>(p[3]) << 8) |
           (static_cast<ULONG>(p[4]) << 16) | (static_cast<ULONG>(p[5]) << 24);
    return true;
}

IOResult ChunkLoadStream::OpenChunk() {
    const size_t end = levelEnd();
    if (pos_ >= end) return IO_END;
    USHORT id;
    ULONG len;
    if (!header(pos_, &id, &len)) return IO_ERROR;
    const size_t start = pos_ + kHeaderSize;
    if (len > end - start) return IO_ERROR;
    open_.push_back({id, start, start + len});
    pos_ = start;
    return IO_OK;
}

USHORT ChunkLoadStream::CurChunkID() { return open_.empty() ? 0 : open_.back().id; }

ULONG ChunkLoadStream::CurChunkLength() {
    return open_.empty() ? 0 : static_cast<ULONG>(open_.back().end - open_.back().start);
}

USHORT ChunkLoadStream::PeekNextChunkID() {
    USHORT id;
    ULONG len;
    // 0 means no complete header is left, and a chunk whose id is 0 looks the same; the length is
    // not checked here.
    return header(pos_, &id, &len) ? id : 0;
}

IOResult ChunkLoadStream::CloseChunk() {
    if (open_.empty()) return IO_ERROR;
    pos_ = open_.back().end;
    open_.pop_back();
    return IO_OK;
}

IOResult ChunkLoadStream::Read(void* buf, ULONG nbytes, ULONG* nread) {
    if (nread) *nread = 0;
    const size_t end = levelEnd();
    const size_t avail = pos_ < end ? end - pos_ : 0;
    const size_t n = nbytes < avail ? nbytes : avail;
    if (n > 0) {
        if (!buf) return IO_ERROR;
        std::memcpy(buf, &data_[pos_], n);
    }
    // A short read still consumes what it delivered.
    pos_ += n;
    if (nread) *nread = static_cast<ULONG>(n);
    return n == nbytes ? IO_OK : IO_ERROR;
}
