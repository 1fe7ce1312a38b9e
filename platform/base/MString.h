// UTF-16 text helpers: the host's strings are MCHAR (UTF-16) arrays.
#pragma once

#include <string>
#include <string_view>

#include "MaxTypes.h"

using MSTR = std::u16string;

// Number of code units before the terminating 0 (0 for null).
size_t MStrLen(const MCHAR* s);

// UTF-8 <-> UTF-16. Invalid UTF-8 bytes become U+FFFD.
MSTR MStrFromUtf8(std::string_view utf8);
std::string MStrToUtf8(const MCHAR* s);
std::string MStrToUtf8(const MSTR& s);

// Bounded formatting into a buffer of `capacity` code units (terminator included),
// printf-style, with %s taking an MCHAR string. The result is always terminated and
// cut on a code-unit boundary (never in the middle of a surrogate pair); returns the
// number of code units written, terminator excluded.
int MStrFormat(MCHAR* buffer, size_t capacity, const MCHAR* format, ...);
