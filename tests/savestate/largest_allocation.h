// The largest single allocation by operator new while an object of this
// class lives, to show that a size a file claims is refused before anything
// is allocated for it. The test program's operator new is replaced for it.
#pragma once

#include <cstddef>

class LargestAllocation {
  public:
    LargestAllocation();
    ~LargestAllocation();
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;
    size_t Bytes() const;
};
