#include "tests/savestate/largest_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> tracking{false};
std::atomic<size_t> largest{0};
} // namespace

LargestAllocation::LargestAllocation() {
    largest = 0;
    tracking = true;
}
LargestAllocation::~LargestAllocation() {
    tracking = false;
}
size_t LargestAllocation::Bytes() const {
    return largest.load();
}

// The replaceable forms that the others (arrays, no-throw) forward to.
void* operator new(size_t n) {
    if (tracking.load(std::memory_order_relaxed)) {
        size_t seen = largest.load(std::memory_order_relaxed);
        while (n > seen && !largest.compare_exchange_weak(seen, n)) {
        }
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
