// Scalar types and text types of the host, as plug-ins see them.
//
// The module is built for the UTF-16 host release: MCHAR is a 16-bit code unit
// (char16_t here, since wchar_t is 32 bits on this platform). _M("...") makes an
// MCHAR literal.
#pragma once

#include <cstddef>
#include <cstdint>

using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using UINT = std::uint32_t;
using USHORT = std::uint16_t;
using WORD = std::uint16_t;
using BYTE = std::uint8_t;
using BOOL = int;
using LONG = std::int32_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LPVOID = void*;
using COLORREF = DWORD;
using MtlID = std::uint16_t;
using TimeValue = std::int32_t;
using ParamID = short;
using BlockID = unsigned char;
using MapID = int;
using StringResID = int;
using ChannelMask = ULONG;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

using MCHAR = char16_t;
#define _M(x) u##x

// The progress function handed to the host's progress bar.
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
