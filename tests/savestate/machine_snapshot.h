// Every global the next frame depends on, copied byte for byte and named,
// listed here on its own rather than taken from the state code: a global
// the state leaves out shows as a difference in these tests.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "frontend/frameloop.h"
#include "frontend/run_flags.h"
#include "frontend/video/display.h"
#include "ppu/io.h"
#include "ppu/render.h"
#include "ppu/tilecache.h"

struct MachineSnapshot {
    struct Part {
        std::string name;
        std::vector<unsigned char> bytes;
    };
    std::vector<Part> parts;

    void Add(const std::string& name, const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        parts.push_back({name, std::vector<unsigned char>(p, p + size)});
    }
    // Takes the value's own bytes. An array binds as a whole, so all of it is copied; of a pointer
    // or a vector only the object itself would be, not what it refers to. Padding inside a struct
    // would be compared too.
    template <class T> void Add(const std::string& name, const T& value) {
        Add(name, &value, sizeof value);
    }
    // The pixels are read as one run of Width x Height 32-bit values, with no gap between rows.
    void AddSurface(const std::string& name, const Surface& s) {
        Add(name, s.Pixels(), static_cast<size_t>(s.Width()) * s.Height() * sizeof(uint32_t));
    }

    // The machine now. withButtons: Pad_Buttons too (a load leaves it alone).
    static MachineSnapshot Take(bool withButtons = true) {
        MachineSnapshot m;
        m.Add("CPU_A", CPU_A);
        m.Add("CPU_X", CPU_X);
        m.Add("CPU_Y", CPU_Y);
        m.Add("CPU_S", CPU_S);
        m.Add("CPU_PC", CPU_PC);
        // Only the first element spells out std::pair; the others take its type, so all the flags
        // must be of one type. The star adds the flag's value, not its address.
        for (auto [name, flag] : {std::pair{"Flag_N", &Flag_N}, {"Flag_V", &Flag_V},
                                  {"Flag_B", &Flag_B}, {"Flag_D", &Flag_D}, {"Flag_I", &Flag_I},
                                  {"Flag_Z", &Flag_Z}, {"Flag_C", &Flag_C}})
            m.Add(name, *flag);
        m.Add("CPU_Memory", CPU_Memory);
        m.Add("CPU_Cycles", CPU_Cycles);
        m.Add("CurOpcode", CurOpcode);
        m.Add("EffAddr", EffAddr);
        m.Add("BranchOffset", BranchOffset);
        m.Add("PPU_Ctrl1", PPU_Ctrl1);
        m.Add("PPU_Ctrl2", PPU_Ctrl2);
        m.Add("PPU_Status", PPU_Status);
        m.Add("SPR_Addr", SPR_Addr);
        m.Add("VRAM_Addr", VRAM_Addr);
        m.Add("VRAM_ReadSkip", VRAM_ReadSkip);
        // Leaving this part out moves every later one up by one place, so only snapshots taken
        // with the same withButtons can be compared.
        if (withButtons) m.Add("Pad_Buttons", Pad_Buttons);
        m.Add("Pad_Shift", Pad_Shift);
        m.Add("PPU_Memory", PPU_Memory);
        m.Add("SPR_RAM", SPR_RAM);
        for (int i = 0; i < 16; ++i)
            m.AddSurface("Pat(" + std::to_string(i) + ")", Pat[i]);
        m.Add("NameCache", NameCache);
        m.Add("CellRedrawn", CellRedrawn);
        m.Add("SpritesDrawn", SpritesDrawn);
        m.Add("SpriteSaveX", SpriteSaveX);
        m.Add("SpriteSaveY", SpriteSaveY);
        m.Add("DirtyGrid", DirtyGrid);
        m.Add("RedrawAll", RedrawAll);
        m.AddSurface("Pant(0)", Pant[0]);
        m.AddSurface("Pant(1)", Pant[1]);
        m.AddSurface("Sprite", Sprite);
        // These three belong to the running loop and are not globals of their own, so they are
        // asked for by call.
        const FramePosition p = FrameLoop_Position();
        m.Add("FrameCount", p.FrameCount);
        m.Add("CycleCarry", p.CycleCarry);
        m.Add("DebugBudget", p.DebugBudget);
        return m;
    }

    // Empty when equal; else the parts that differ, with the first byte.
    std::string DifferenceFrom(const MachineSnapshot& other) const {
        std::string out;
        // Parts are paired by place, not by name, up to the end of the shorter list.
        for (size_t i = 0; i < parts.size() && i < other.parts.size(); ++i) {
            const Part& a = parts[i];
            const Part& b = other.parts[i];
            if (a.bytes == b.bytes) continue;
            // {1, 2, 3} against {1, 9, 3} reports byte 1. When one part is the start of the other,
            // the walk ends at the shorter one's length.
            size_t at = 0;
            while (at < a.bytes.size() && at < b.bytes.size() && a.bytes[at] == b.bytes[at])
                ++at;
            out += " " + a.name + " (from byte " + std::to_string(at) + ")";
        }
        if (parts.size() != other.parts.size()) out += " (different parts)";
        return out;
    }
};
