// What TriangleAdapter and the Triangle program (kestrum-triangle, built from
// TriangleProcess.cpp) say to each other: one request, one answer per
// triangulation, each a message of HelperProcess (a byte count, then the bytes).
// Both run on the same machine from the same build, so values travel in the
// machine's own layout.
//
// Request: TriangleRequestHead, then the points (2 doubles each), the segments (2
// ints each) and their markers (one int each).
//
// Answer: TriangleAnswerHead, then what Triangle printed (messageLength bytes),
// then, when Triangle returned, its points (2 doubles each), triangles (3 ints
// each), segments (2 ints each) and, when it made them, segment markers (one int
// each), then kTriangleAnswerMagic once more.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t kTriangleRequestMagic = 0x4B545251; // "QRTK"
constexpr std::uint32_t kTriangleAnswerMagic = 0x4B545241;  // "ARTK"

// Most bytes of Triangle's text an answer carries.
constexpr std::size_t kTriangleMessageCapacity = 2048;

struct TriangleRequestHead {
    std::uint32_t magic;
    std::uint32_t reserved;
    std::uint64_t memoryCap; // bytes Triangle may hold at once
    std::int64_t points;
    std::int64_t segments;
};

struct TriangleAnswerHead {
    std::uint32_t magic;
    std::int32_t ran;          // 1: triangulate returned; 0: Triangle asked to exit
    std::int32_t exitStatus;   // the status it asked for
    std::int32_t capRefused;   // an allocation was refused at the memory cap
    std::int32_t missing;      // triangulate returned without an array it counted
    std::int32_t hasMarkers;   // the segment markers follow the segments
    std::uint64_t peakBytes;   // most bytes Triangle held at once
    std::uint64_t nanoseconds; // the time triangulate took
    std::uint64_t messageLength;
    std::int64_t points, triangles, segments;
};
