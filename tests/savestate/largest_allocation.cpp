/*
 * Replaces the program's operator new and delete by malloc and free, and notes the largest size
 * asked for while a LargestAllocation lives. The constructor clears the maximum and turns tracking
 * on, and the destructor turns it off. The two atomics are shared by all objects, so a second one
 * alive would clear the first one's maximum.
 */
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

// Every unaligned form is replaced, so that each allocation is freed by its
// own kind (the sanitizer's forms would otherwise meet ours).
namespace {
void* Allocate(size_t n) {
    if (tracking.load(std::memory_order_relaxed)) {
        size_t seen = largest.load(std::memory_order_relaxed);
        // A failed exchange reloads seen, so the loop ends once n is stored or another thread has
        // stored as much.
        while (n > seen && !largest.compare_exchange_weak(seen, n)) {
        }
    }
    // malloc(0) may return null, which operator new would take for a failure.
    return std::malloc(n ? n : 1);
}
} // namespace

void* operator new(size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    return Allocate(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
