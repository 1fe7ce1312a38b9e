// The host allocator's C-style entry points.
//
// MAX_calloc(n, size) answers n * size zeroed bytes, or null when the product
// overflows or memory runs out (never throws); MAX_calloc(0, size) answers null.
// MAX_free releases what MAX_calloc answered; MAX_free(nullptr) does nothing.
#pragma once

#include <cstddef>

void* MAX_calloc(std::size_t num, std::size_t size);
void MAX_free(void* memblock);
