// Slicing by eight: eight table lookups per eight bytes.
#include "Crc32.h"

#include <array>
#include <cstring>

namespace {

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// Row 0 is the classic one-byte table, the eight single-bit steps of the reflected CRC for each
// byte value.
Tables MakeTables() {
    Tables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    // t[s][i] is byte i followed by s zero bytes, so each row is the row before it pushed through
    // one more zero byte. Row s - 1 must hold entry i first, which the inner loop's order ensures.
    for (std::uint32_t i = 0; i < 256; ++i)
        for (int s = 1; s < 8; ++s)
            t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    return t;
}

const Tables& tables() {
    static const Tables t = MakeTables();
    return t;
}

} // namespace

std::uint32_t Crc32(const void* data, size_t n, std::uint32_t crc) {
    const Tables& t = tables();
    const auto* p = static_cast<const unsigned char*>(data);
    // This inversion undoes the one at the return, so passing an earlier result as crc resumes
    // where that block stopped. With n = 0 the two cancel and crc comes back unchanged.
    crc = ~crc;
    while (n >= 8) {
        std::uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        lo ^= crc; // little-endian host
        // The first of the eight bytes has seven bytes after it and so goes through t[7]; the last
        // has none and uses t[0].
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n-- > 0)
        crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
