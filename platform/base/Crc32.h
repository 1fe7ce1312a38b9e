// CRC-32 (the IEEE 802.3 polynomial, reflected, as zlib and PNG compute it).
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC of n bytes; chain blocks by passing the previous result as crc.
std::uint32_t Crc32(const void* data, size_t n, std::uint32_t crc = 0);
