/*
 * Converts values to little-endian bytes and back by shifting, so the host's byte order does not
 * matter. On the writing side values gather between Begin and End; on the reading side Fill loads
 * the bytes first and the getters then advance at_ through them.
 */
#include "ChunkData.h"

#include <algorithm>
#include <cstring>

void ChunkDataWriter::Begin(USHORT id) {
    s_->BeginChunk(id);
    buf_.clear();
}

void ChunkDataWriter::End() {
    // An empty chunk needs no Write, and after a failure none is tried, but EndChunk still runs to
    // keep the nesting balanced.
    if (ok_ && !buf_.empty()) {
        ULONG n = 0;
        ok_ = s_->Write(buf_.data(), static_cast<ULONG>(buf_.size()), &n) == IO_OK &&
              n == buf_.size();
    }
    s_->EndChunk();
}

void ChunkDataWriter::U32(ULONG v) {
    for (int i = 0; i < 4; ++i)
        buf_.push_back(static_cast<BYTE>(v >> (8 * i)));
}

void ChunkDataWriter::F32(float f) {
    ULONG u;
    std::memcpy(&u, &f, 4);
    U32(u);
}

void ChunkDataWriter::Bytes(const void* p, size_t n) {
    const BYTE* b = static_cast<const BYTE*>(p);
    buf_.insert(buf_.end(), b, b + n);
}

bool ChunkDataReader::Fill(ILoad* l, ULONG len) {
    constexpr ULONG kBlock = 1u << 16;
    buf_.clear();
    at_ = 0;
    while (buf_.size() < len) {
        // With len 70000 the first pass asks for 65536 bytes and the second for 4464.
        const ULONG want = std::min<ULONG>(kBlock, len - static_cast<ULONG>(buf_.size()));
        const size_t at = buf_.size();
        buf_.resize(at + want);
        ULONG n = 0;
        if (l->Read(buf_.data() + at, want, &n) != IO_OK || n != want) return false;
    }
    return true;
}

bool ChunkDataReader::U32(ULONG* v) {
    if (Left() < 4) return false;
    *v = static_cast<ULONG>(buf_[at_]) | (static_cast<ULONG>(buf_[at_ + 1]) << 8) |
         (static_cast<ULONG>(buf_[at_ + 2]) << 16) | (static_cast<ULONG>(buf_[at_ + 3]) << 24);
    at_ += 4;
    return true;
}

bool ChunkDataReader::I32(LONG* v) {
    ULONG u;
    if (!U32(&u)) return false;
    *v = static_cast<LONG>(u);
    return true;
}

bool ChunkDataReader::F32(float* f) {
    ULONG u;
    if (!U32(&u)) return false;
    std::memcpy(f, &u, 4);
    return true;
}

bool ChunkDataReader::Byte(BYTE* b) {
    if (at_ >= buf_.size()) return false;
    *b = buf_[at_++];
    return true;
}

bool ChunkDataReader::Bytes(void* p, size_t n) {
    if (Left() < n) return false;
    // With n 0, p may be null, which memcpy does not allow.
    if (n > 0) std::memcpy(p, buf_.data() + at_, n);
    at_ += n;
    return true;
}
