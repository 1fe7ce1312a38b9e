// Resizable array of bits, the host's selection sets.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Packs bits into 64-bit words: bit i lies in word i >> 6 at position i & 63, so bit 70 is
// position 6 of word 1. Setting or clearing an index outside the size does nothing, and reading
// one gives 0.
class BitArray {
public:
    BitArray() = default;
    explicit BitArray(int n) { SetSize(n); }

    int GetSize() const { return size_; }
    // Resizes; with keep the common bits stay, new bits are clear; otherwise all clear.
    void SetSize(int n, int keep = 0) {
        if (n < 0) n = 0;
        // Bits beyond size_ are always clear, so growing a kept array adds clear bits.
        if (keep) bits_.resize(words(n), 0);
        else bits_.assign(words(n), 0);
        size_ = n;
        // Shrinking with keep can leave old bits in the last word; untrimmed, they would be
        // counted and would reappear on growth.
        trim();
    }
    void Set(int i) { if (valid(i)) bits_[i >> 6] |= bit(i); }
    void Set(int i, int on) { on ? Set(i) : Clear(i); }
    void Clear(int i) { if (valid(i)) clearBit(i); }
    void ClearAll() { std::fill(bits_.begin(), bits_.end(), 0); }
    // The fill also sets the unused top bits, which trim clears again so that NumberSet equals the
    // size.
    void SetAll() { std::fill(bits_.begin(), bits_.end(), ~std::uint64_t(0)); trim(); }
    int operator[](int i) const { return valid(i) && (bits_[i >> 6] & bit(i)) ? 1 : 0; }
    int NumberSet() const {
        int c = 0;
        for (auto w : bits_) c += __builtin_popcountll(w);
        return c;
    }
    bool IsEmpty() const { return NumberSet() == 0; }
    bool operator==(const BitArray& b) const { return size_ == b.size_ && bits_ == b.bits_; }
    bool operator!=(const BitArray& b) const { return !(*this == b); }
    BitArray& operator|=(const BitArray& b) {
        for (size_t i = 0; i < bits_.size() && i < b.bits_.size(); ++i) bits_[i] |= b.bits_[i];
        return *this;
    }
    BitArray& operator&=(const BitArray& b) {
        // Words that b lacks count as zero, so a shorter operand clears the rest; the size stays
        // unchanged.
        for (size_t i = 0; i < bits_.size(); ++i) bits_[i] &= i < b.bits_.size() ? b.bits_[i] : 0;
        return *this;
    }

private:
    // Rounds up: 0 bits need 0 words, 64 need 1 and 65 need 2.
    static size_t words(int n) { return (static_cast<size_t>(n) + 63) / 64; }
    static std::uint64_t bit(int i) { return std::uint64_t(1) << (i & 63); }
    bool valid(int i) const { return i >= 0 && i < size_; }
    void clearBit(int i) { bits_[i >> 6] &= ~bit(i); }
    void trim() {
        // For size 70 the mask is (1 << 6) - 1, keeping six bits of the last word. Multiples of 64
        // use the whole word, and size 0 must skip back() because the vector is empty.
        if (size_ & 63) bits_.back() &= (std::uint64_t(1) << (size_ & 63)) - 1;
    }
    std::vector<std::uint64_t> bits_;
    int size_ = 0;
};
