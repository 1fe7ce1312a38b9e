/*
 * Forwards to the C heap, turning away zero and overflowing sizes before calloc sees them.
 */
#include "MaxHeap.h"

#include <cstdlib>
#include <limits>

void* MAX_calloc(std::size_t num, std::size_t size) {
    // Dividing the limit tests for overflow without overflowing; the zero test must come first to
    // guard the division.
    if (num == 0 || size == 0 || num > std::numeric_limits<std::size_t>::max() / size)
        return nullptr;
    return std::calloc(num, size);
}

void MAX_free(void* memblock) {
    std::free(memblock);
}
