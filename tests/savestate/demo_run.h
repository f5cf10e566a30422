// The demo cartridge run through the runner's loop (the desktop program's),
// for the tests of the commands that act between frames.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/headless.h"
#include "tests/common/test_roms.h"
#include "tools/runner.h"

// Runs the demo for `frames` frames, double-buffered; `atPump` runs at every
// event pump with the pump's number, `atFrame` between frames.
inline RunResult RunDemo(int64_t frames, std::function<void(int)> atPump,
                         std::function<void(int64_t)> atFrame = nullptr) {
    RunOptions options;
    options.cartridge = RomPath("demo");
    options.frames = frames;
    options.doubleBuffer = true;
    options.afterFrame = std::move(atFrame);
    int pumps = 0;
    Run_Backend().onPump = [&pumps, atPump] {
        if (atPump) atPump(++pumps);
    };
    RunResult result = Run_Cartridge(options);
    Run_Backend().onPump = nullptr;
    return result;
}
