// The save-state format as lists: one per section, naming its tag, its
// packing and its fields in the order the file holds them, each field with
// the global it is taken from and put back into, the check a file's value
// must pass, and the version it first appeared in. The writer, the reader,
// the section count, the most a section may hold, capture, apply and the
// machine checksum all walk these lists, so that a field is named once.
//
// A section's list is a function template over a visitor, called once per
// walk:
//   v.Field("PC", s.CPU_PC, &CPU_PC, {.check = Hex(0, 0xFFFF)});
// A later version adds a field with {.since = 2, .byDefault = ...}: a file
// of an earlier version does not hold it and loads with the default.
// savestate.h describes the file's framing; frontend/time/savestate.cpp ships
// the format of version 1 (Version1 below).
#pragma once

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "cpu/cpu.h"
#include "frontend/frameloop.h"
#include "frontend/time/savestate.h"
#include "platform/bool16.h"
#include "platform/hex.h"
#include "ppu/io.h"
#include "ppu/render.h"
#include "ppu/screen.h"
#include "ppu/tilecache.h"

namespace state_format {

enum Packing : uint32_t { kAsIs = 0, kZlib = 1 };

// ---- Checks ----------------------------------------------------------------------

struct Check {
    enum Kind { kAny, kRange, kSetOrClear } kind = kAny;
    int64_t lo = 0, hi = 0;
    bool hex = false;

    constexpr bool Holds(int64_t v) const {
        switch (kind) {
        case kAny: return true;
        case kRange: return v >= lo && v <= hi;
        case kSetOrClear: return v == kFalse || v == kTrue;
        }
        return false;
    }
    // As a refusal names it, e.g. "PC in 0 to $FFFF".
    std::string Text(const char* name, bool each) const {
        std::string text = std::string(each ? "each " : "") + name;
        if (kind == kSetOrClear) return text + " set or clear";
        return text + " in " + Number(lo) + " to " + Number(hi);
    }

  private:
    std::string Number(int64_t v) const {
        if (!hex || v <= 0) return std::to_string(v);
        char text[24];
        std::snprintf(text, sizeof text, "$%llX", static_cast<unsigned long long>(v));
        return text;
    }
};
constexpr Check Range(int64_t lo, int64_t hi) {
    return {Check::kRange, lo, hi, false};
}
constexpr Check Hex(int64_t lo, int64_t hi) {
    return {Check::kRange, lo, hi, true};
}
inline constexpr Check kByte = Range(0, 255);
inline constexpr Check kSetOrClear{Check::kSetOrClear};

// What a field is besides its value.
enum FieldFlag : unsigned {
    kKeptOnLoad = 1, // a load leaves the global as it is (the buttons held now)
    kUnseen = 2,     // the game never sees it: the machine checksum counts it as 0
};

// For a field that no global holds as it is (a section's Capture and Apply
// move it).
struct NoGlobal {};
inline constexpr NoGlobal* kNoGlobal = nullptr;

struct Opt {
    Check check{};
    uint32_t since = 1;    // the first version whose files hold the field
    int64_t byDefault = 0; // its value when a file of an earlier version is read
    unsigned flags = 0;
};

// ---- Bytes -----------------------------------------------------------------------

template <class E> constexpr size_t kWidth = std::is_same_v<E, bool> ? 1 : sizeof(E);

template <class T> using Element = std::remove_cv_t<std::remove_all_extents_t<T>>;
template <class T> constexpr size_t kCount = sizeof(T) / sizeof(std::remove_all_extents_t<T>);

template <class T> auto* First(T& value) {
    if constexpr (std::is_array_v<T>)
        return &value[0];
    else
        return &value;
}

inline void Put(std::vector<uint8_t>& out, uint32_t v, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline uint32_t Get32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// A screen as runs of equal pixels: width, height, then (pixel, count) pairs.
inline size_t MostScreenBytes(const Surface& like) {
    return 4 + 8 * static_cast<size_t>(like.Width()) * static_cast<size_t>(like.Height());
}

// ---- Visitors --------------------------------------------------------------------

// Writes the fields of `version` as the file holds them. In checksum mode
// the fields the game never sees are written as 0.
class Writer {
  public:
    Writer(std::vector<uint8_t>& out, uint32_t version, bool checksum = false)
        : out_(out), version_(version), checksum_(checksum) {}

    template <class T, class G> void Field(const char*, T& value, G*, const Opt& opt = {}) {
        if (opt.since > version_) return;
        using E = Element<T>;
        const E* v = First(value);
        if constexpr (std::is_same_v<E, uint8_t>) {
            if (!(checksum_ && (opt.flags & kUnseen))) {
                out_.insert(out_.end(), v, v + kCount<T>);
                return;
            }
        }
        for (size_t i = 0; i < kCount<T>; ++i) {
            const E e = checksum_ && (opt.flags & kUnseen) ? E{} : v[i];
            Put(out_,
                static_cast<uint32_t>(
                    static_cast<std::make_unsigned_t<
                        std::conditional_t<std::is_same_v<E, bool>, uint8_t, E>>>(e)),
                kWidth<E>);
        }
    }
    void Screen(const char*, const std::vector<uint32_t>& pixels, const Surface& like,
                const Opt& opt = {}) {
        if (opt.since > version_) return;
        Put(out_, static_cast<uint32_t>(like.Width()), 2);
        Put(out_, static_cast<uint32_t>(like.Height()), 2);
        size_t i = 0;
        while (i < pixels.size()) {
            const uint32_t p = pixels[i];
            size_t j = i + 1;
            while (j < pixels.size() && pixels[j] == p)
                ++j;
            Put(out_, p, 4);
            Put(out_, static_cast<uint32_t>(j - i), 4);
            i = j;
        }
    }
    template <class P> void Require(const char*, P) {}

  private:
    std::vector<uint8_t>& out_;
    uint32_t version_;
    bool checksum_;
};

// Reads the fields a file of `version` holds, in order, checking each; the
// first check that fails is kept, so that a refusal can say which. Fields
// of later versions get their defaults.
class Reader {
  public:
    Reader(const std::vector<uint8_t>& bytes, uint32_t version)
        : p_(bytes.data()), end_(p_ + bytes.size()), version_(version) {}

    bool Ok() const { return ok_; }
    bool Done() {
        if (ok_ && p_ != end_) Fail("bytes left over after its last field");
        return ok_;
    }
    const std::string& Failed() const { return failed_; }
    // Out of the way of the loops that check every value.
    [[gnu::noinline, gnu::cold]] void Fail(std::string what) {
        if (ok_) failed_ = std::move(what);
        ok_ = false;
    }

    template <class T, class G> void Field(const char* name, T& value, G*, const Opt& opt = {}) {
        using E = Element<T>;
        E* v = First(value);
        if (opt.since > version_) {
            std::fill_n(v, kCount<T>, static_cast<E>(opt.byDefault));
            return;
        }
        if constexpr (std::is_same_v<E, uint8_t>) {
            if (opt.check.kind == Check::kAny) {
                Bytes(v, kCount<T>);
                return;
            }
        }
        const Check check = std::is_same_v<E, bool> ? Range(0, 1) : opt.check;
        for (size_t i = 0; i < kCount<T>; ++i) {
            const uint32_t raw = U(kWidth<E>);
            int64_t e;
            if constexpr (std::is_same_v<E, bool>)
                e = raw;
            else
                e = static_cast<E>(static_cast<std::make_unsigned_t<E>>(raw));
            if (!ok_) return;
            if (!check.Holds(e)) {
                Fail("the check \"" + check.Text(name, std::is_array_v<T>) + "\" fails");
                return;
            }
            v[i] = static_cast<E>(e);
        }
    }
    void Screen(const char*, std::vector<uint32_t>& pixels, const Surface& like,
                const Opt& opt = {}) {
        if (opt.since > version_) {
            pixels.assign(static_cast<size_t>(like.Width()) * like.Height(), 0);
            return;
        }
        const int width = static_cast<int>(U(2));
        const int height = static_cast<int>(U(2));
        Require("the screen's size", width == like.Width() && height == like.Height());
        if (!ok_) return;
        const size_t total = static_cast<size_t>(width) * static_cast<size_t>(height);
        pixels.assign(total, 0);
        size_t at = 0;
        while (ok_ && p_ != end_) {
            const uint32_t p = U(4);
            const uint32_t count = U(4);
            if (!ok_ || count == 0 || count > total - at) [[unlikely]] {
                Require("a run of no pixels", count != 0);
                Require("runs within the screen", count <= total - at);
                return;
            }
            std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(at), count, p);
            at += count;
        }
        Require("runs that fill the screen", at == total);
    }
    // A check across fields, on the values read so far.
    void Require(const char* what, bool holds) {
        if (!holds) [[unlikely]]
            FailCheck(what);
    }

  private:
    [[gnu::noinline, gnu::cold]] void FailCheck(const char* what) {
        Fail(std::string("the check \"") + what + "\" fails");
    }
    uint32_t U(size_t bytes) {
        if (static_cast<size_t>(end_ - p_) < bytes) {
            Fail("it ends inside a field");
            return 0;
        }
        uint32_t v = 0;
        for (size_t i = 0; i < bytes; ++i)
            v |= uint32_t{p_[i]} << (8 * i);
        p_ += bytes;
        return v;
    }
    void Bytes(uint8_t* dest, size_t n) {
        if (static_cast<size_t>(end_ - p_) < n) {
            Fail("it ends inside a field");
            return;
        }
        std::memcpy(dest, p_, n);
        p_ += n;
    }

    const uint8_t* p_;
    const uint8_t* end_;
    uint32_t version_;
    bool ok_ = true;
    std::string failed_;
};

// The most unpacked bytes a section of `version` holds.
class Sizer {
  public:
    explicit Sizer(uint32_t version) : version_(version) {}
    size_t Bytes() const { return bytes_; }

    template <class T, class G> void Field(const char*, T&, G*, const Opt& opt = {}) {
        if (opt.since <= version_) bytes_ += kWidth<Element<T>> * kCount<T>;
    }
    void Screen(const char*, const std::vector<uint32_t>&, const Surface& like,
                const Opt& opt = {}) {
        if (opt.since <= version_) bytes_ += MostScreenBytes(like);
    }
    template <class P> void Require(const char*, P) {}

  private:
    uint32_t version_;
    size_t bytes_ = 0;
};

// Copies each global into its field (the machine now into a state).
struct Capturer {
    template <class T, class G> void Field(const char*, T& value, G* global, const Opt& = {}) {
        if constexpr (!std::is_same_v<G, NoGlobal>) {
            using E = Element<T>;
            E* v = First(value);
            const auto* g = First(*global);
            for (size_t i = 0; i < kCount<T>; ++i)
                v[i] = static_cast<E>(g[i]);
        }
    }
    void Screen(const char*, std::vector<uint32_t>& pixels, const Surface& screen,
                const Opt& = {}) {
        pixels.assign(screen.Pixels(),
                      screen.Pixels() + static_cast<size_t>(screen.Width()) * screen.Height());
    }
    template <class P> void Require(const char*, P) {}
};

// Puts each field into its global, except those a load leaves.
struct Applier {
    template <class T, class G>
    void Field(const char*, const T& value, G* global, const Opt& opt = {}) {
        if constexpr (!std::is_same_v<G, NoGlobal>) {
            if (opt.flags & kKeptOnLoad) return;
            auto* g = First(*global);
            using GE = std::remove_reference_t<decltype(*g)>;
            const auto* v = First(value);
            for (size_t i = 0; i < kCount<T>; ++i)
                g[i] = static_cast<GE>(v[i]);
        }
    }
    void Screen(const char*, const std::vector<uint32_t>& pixels, Surface& screen,
                const Opt& = {}) {
        const size_t count = static_cast<size_t>(screen.Width()) * screen.Height();
        if (pixels.size() != count) return; // checked by the reader
        std::copy(pixels.begin(), pixels.end(), screen.Pixels());
        // Shown anew, and what the renderers knew of these pixels is gone.
        screen.Touch();
    }
    template <class P> void Require(const char*, P) {}
};

// ---- The sections of version 1, in the order they are written ---------------------

struct CpuSection {
    static constexpr char kTag[5] = "CPU ";
    static constexpr Packing kPacking = kAsIs;
    static constexpr bool kGameSees = true;
    template <class V, class S> static void Fields(V& v, S& s) {
        v.Field("A", s.CPU_A, &CPU_A, {.check = kByte});
        v.Field("X", s.CPU_X, &CPU_X, {.check = kByte});
        v.Field("Y", s.CPU_Y, &CPU_Y, {.check = kByte});
        v.Field("S", s.CPU_S, &CPU_S, {.check = kByte});
        v.Field("PC", s.CPU_PC, &CPU_PC, {.check = Hex(0, 0xFFFF)});
        v.Field("N", s.Flag_N, &Flag_N, {.check = kSetOrClear});
        v.Field("V", s.Flag_V, &Flag_V, {.check = kSetOrClear});
        v.Field("B", s.Flag_B, &Flag_B, {.check = kSetOrClear});
        v.Field("D", s.Flag_D, &Flag_D, {.check = kSetOrClear});
        v.Field("I", s.Flag_I, &Flag_I, {.check = kSetOrClear});
        v.Field("Z", s.Flag_Z, &Flag_Z, {.check = kSetOrClear});
        v.Field("C", s.Flag_C, &Flag_C, {.check = kSetOrClear});
        v.Field("Cycles", s.CPU_Cycles, &CPU_Cycles);
        v.Field("CurOpcode", s.CurOpcode, &CurOpcode, {.check = kByte});
        v.Field("EffAddr", s.EffAddr, &EffAddr, {.check = Hex(0, 0x10000)});
        v.Field("BranchOffset", s.BranchOffset, &BranchOffset, {.check = Range(-128, 127)});
    }
};

struct RamSection {
    static constexpr char kTag[5] = "RAM ";
    static constexpr Packing kPacking = kZlib;
    static constexpr bool kGameSees = true;
    template <class V, class S> static void Fields(V& v, S& s) {
        // $0000-$FFFF; the global's entry 65536 is always 0.
        v.Field("Memory", s.CPU_Memory, &CPU_Memory);
    }
    template <class S> static void Apply(const S&) { CPU_Memory[65536] = 0; }
};

struct PpuSection {
    static constexpr char kTag[5] = "PPU ";
    static constexpr Packing kPacking = kAsIs;
    static constexpr bool kGameSees = true;
    template <class V, class S> static void Fields(V& v, S& s) {
        v.Field("Ctrl1", s.PPU_Ctrl1, &PPU_Ctrl1);
        v.Field("Ctrl2", s.PPU_Ctrl2, &PPU_Ctrl2);
        v.Field("Status", s.PPU_Status, &PPU_Status);
        v.Field("SprAddr", s.SPR_Addr, &SPR_Addr, {.check = kByte});
        // Any value: the data port folds what it is given.
        v.Field("VramAddr", s.VRAM_Addr, &VRAM_Addr);
        v.Field("VramReadSkip", s.VRAM_ReadSkip, &VRAM_ReadSkip, {.check = kSetOrClear});
        // Kept in the file; a load leaves the held buttons alone, and the
        // game reads them only through the port.
        v.Field("PadButtons", s.Pad_Buttons, &Pad_Buttons, {.flags = kKeptOnLoad | kUnseen});
        v.Field("PadShift", s.Pad_Shift, &Pad_Shift, {.check = Range(0, 512)});
    }
};

struct VramSection {
    static constexpr char kTag[5] = "VRAM";
    static constexpr Packing kPacking = kZlib;
    static constexpr bool kGameSees = true;
    template <class V, class S> static void Fields(V& v, S& s) {
        v.Field("VideoMemory", s.PPU_Memory, &PPU_Memory);
    }
};

struct OamSection {
    static constexpr char kTag[5] = "OAM ";
    static constexpr Packing kPacking = kAsIs;
    static constexpr bool kGameSees = true;
    template <class V, class S> static void Fields(V& v, S& s) {
        v.Field("SpriteMemory", s.SPR_RAM, &SPR_RAM);
    }
};

struct TileSection {
    static constexpr char kTag[5] = "TILE";
    static constexpr Packing kPacking = kZlib;
    static constexpr bool kGameSees = true;
    template <class V, class S> static void Fields(V& v, S& s) {
        v.Field("Drawn", s.PPU_TileCacheSource.Drawn, kNoGlobal);
        v.Field("Patterns", s.PPU_TileCacheSource.Patterns, kNoGlobal);
        v.Field("Palette", s.PPU_TileCacheSource.Palette, kNoGlobal);
    }
    // The cache's surfaces are drawn again from what they were drawn from.
    template <class S> static void Capture(S& s) { s.PPU_TileCacheSource = PPU_TileCacheSource; }
    template <class S> static void Apply(const S& s) { PPU_DrawTileCache(s.PPU_TileCacheSource); }
};

struct DrawSection {
    static constexpr char kTag[5] = "DRAW";
    static constexpr Packing kPacking = kZlib;
    static constexpr bool kGameSees = false; // follows the display options
    template <class V, class S> static void Fields(V& v, S& s) {
        v.Field("NameCache", s.NameCache, &NameCache);
        v.Field("CellRedrawn", s.CellRedrawn, &CellRedrawn, {.check = Range(0, 1)});
        v.Field("SpritesDrawn", s.SpritesDrawn, &SpritesDrawn, {.check = kSetOrClear});
        v.Field("SpriteSaveX", s.SpriteSaveX, &SpriteSaveX);
        v.Field("SpriteSaveY", s.SpriteSaveY, &SpriteSaveY);
        // A saved piece lies where a sprite can be; 999 and above mean none.
        bool onPicture = true;
        for (int i = 0; i < 64; ++i)
            onPicture = onPicture && (s.SpriteSaveX[i] >= 999 ||
                                      (s.SpriteSaveX[i] >= 0 && s.SpriteSaveX[i] <= 255 &&
                                       s.SpriteSaveY[i] >= 0 && s.SpriteSaveY[i] < 240));
        v.Require("each saved sprite piece on the picture or none", onPicture);
        v.Field("DirtyGrid", s.DirtyGrid, &DirtyGrid, {.check = kSetOrClear});
        v.Field("RedrawAll", s.RedrawAll, &RedrawAll, {.check = kSetOrClear});
    }
};

struct Screen0Section {
    static constexpr char kTag[5] = "SCR0";
    static constexpr Packing kPacking = kZlib;
    static constexpr bool kGameSees = false;
    template <class V, class S> static void Fields(V& v, S& s) {
        v.Screen("Pant[0]", s.Pant[0], Pant[0]);
    }
};

struct Screen1Section {
    static constexpr char kTag[5] = "SCR1";
    static constexpr Packing kPacking = kZlib;
    static constexpr bool kGameSees = false;
    template <class V, class S> static void Fields(V& v, S& s) {
        v.Screen("Pant[1]", s.Pant[1], Pant[1]);
    }
};

struct SpriteScreenSection {
    static constexpr char kTag[5] = "SPRS";
    static constexpr Packing kPacking = kZlib;
    static constexpr bool kGameSees = false;
    template <class V, class S> static void Fields(V& v, S& s) {
        v.Screen("Sprite", s.Sprite, Sprite);
    }
};

struct LoopSection {
    static constexpr char kTag[5] = "LOOP";
    static constexpr Packing kPacking = kAsIs;
    static constexpr bool kGameSees = true;
    template <class V, class S> static void Fields(V& v, S& s) {
        // Frames since the last shown one: the frame skip's, not the game's.
        v.Field("FrameCount", s.Position.FrameCount, kNoGlobal,
                {.check = Range(0, 32767), .flags = kUnseen});
        // A band's overshoot is one instruction and a sprite DMA at most.
        v.Field("CycleCarry", s.Position.CycleCarry, kNoGlobal, {.check = Range(-4096, 4096)});
        v.Field("DebugBudget", s.Position.DebugBudget, kNoGlobal, {.check = Range(-65536, 65536)});
    }
    // The running loop's position when it stands between frames.
    template <class S> static void Capture(S& s) { s.Position = FrameLoop_Position(); }
    template <class S> static void Apply(const S& s) { FrameLoop_SetPosition(s.Position); }
};

// ---- A format: a version and its sections ----------------------------------------

template <class State, uint32_t Version, class... Sections> struct Format {
    using StateType = State;
    static constexpr uint32_t kVersion = Version;
    static constexpr size_t kSections = sizeof...(Sections);

    // Calls f(Section{}) for each section, in file order.
    template <class F> static void Each(F&& f) { (f(Sections{}), ...); }
};

using Version1 = Format<MachineState, 1, CpuSection, RamSection, PpuSection, VramSection,
                        OamSection, TileSection, DrawSection, Screen0Section, Screen1Section,
                        SpriteScreenSection, LoopSection>;

template <class Sec> constexpr uint32_t SinceOf() {
    if constexpr (requires { Sec::kSince; })
        return Sec::kSince;
    else
        return 1;
}

inline constexpr uint8_t kMagic[8] = {'Q', 'L', 'S', 'T', '\r', '\n', 0x1A, '\n'};
inline constexpr size_t kHeaderSize = 32;
inline constexpr size_t kSectionHead = 16;
inline constexpr size_t kTrailerSize = 4;
// No state comes near it; a length field above it is damage.
inline constexpr uint32_t kMaxFileSize = 64u << 20;

inline void Set32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void WriteSection(std::vector<uint8_t>& file, const char* tag,
                         const std::vector<uint8_t>& raw, Packing packing) {
    file.insert(file.end(), tag, tag + 4);
    const size_t lengthAt = file.size();
    Put(file, 0, 4);
    Put(file, static_cast<uint32_t>(raw.size()), 4);
    Put(file, packing, 4);
    if (packing == kZlib) {
        uLongf packed = compressBound(static_cast<uLong>(raw.size()));
        const size_t at = file.size();
        file.resize(at + packed);
        // The fastest level: pictures and memory are mostly runs, which it
        // finds as well as the slow ones.
        compress2(file.data() + at, &packed, raw.data(), static_cast<uLong>(raw.size()),
                  Z_BEST_SPEED);
        file.resize(at + packed);
        Set32(file.data() + lengthAt, static_cast<uint32_t>(packed));
    } else {
        file.insert(file.end(), raw.begin(), raw.end());
        Set32(file.data() + lengthAt, static_cast<uint32_t>(raw.size()));
    }
}

template <class F>
void Encode(const typename F::StateType& s, uint32_t imageChecksum, std::vector<uint8_t>& file) {
    file.clear();
    file.reserve(64 * 1024);
    file.insert(file.end(), std::begin(kMagic), std::end(kMagic));
    Put(file, F::kVersion, 4);
    Put(file, 0, 4); // file length, set below
    Put(file, imageChecksum, 4);
    size_t count = 0;
    F::Each([&](auto sec) { count += SinceOf<decltype(sec)>() <= F::kVersion; });
    Put(file, static_cast<uint32_t>(count), 4);
    Put(file, 0, 4);
    Put(file, 0, 4); // header checksum, set below

    std::vector<uint8_t> raw;
    raw.reserve(256 * 1024);
    F::Each([&](auto sec) {
        using Sec = decltype(sec);
        if (SinceOf<Sec>() > F::kVersion) return;
        raw.clear();
        Writer w(raw, F::kVersion);
        Sec::Fields(w, s);
        WriteSection(file, Sec::kTag, raw, Sec::kPacking);
    });

    Set32(file.data() + 12, static_cast<uint32_t>(file.size() + kTrailerSize));
    Set32(file.data() + 28, static_cast<uint32_t>(crc32(0L, file.data(), 28)));
    const uLong crc = crc32(0L, file.data(), static_cast<uInt>(file.size()));
    Put(file, static_cast<uint32_t>(crc), 4);
}

template <class F> void Capture(typename F::StateType& s) {
    F::Each([&](auto sec) {
        using Sec = decltype(sec);
        Capturer c;
        Sec::Fields(c, s);
        if constexpr (requires { Sec::Capture(s); }) Sec::Capture(s);
    });
}

template <class F> void Apply(const typename F::StateType& s) {
    F::Each([&](auto sec) {
        using Sec = decltype(sec);
        Applier a;
        Sec::Fields(a, s);
        if constexpr (requires { Sec::Apply(s); }) Sec::Apply(s);
    });
}

template <class F> uint32_t MachineChecksum(const typename F::StateType& s) {
    std::vector<uint8_t> raw;
    raw.reserve(128 * 1024);
    uLong crc = crc32(0L, Z_NULL, 0);
    F::Each([&](auto sec) {
        using Sec = decltype(sec);
        if (!Sec::kGameSees) return;
        raw.clear();
        Writer w(raw, F::kVersion, /*checksum=*/true);
        Sec::Fields(w, s);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(Sec::kTag), 4);
        crc = crc32(crc, raw.data(), static_cast<uInt>(raw.size()));
    });
    return static_cast<uint32_t>(crc);
}

// The most unpacked bytes of each section, in file order, for `version`.
template <class F> std::array<size_t, F::kSections> MostUnpacked(uint32_t version) {
    std::array<size_t, F::kSections> most{};
    size_t i = 0;
    // Only the fields' types and sizes count, not their values.
    static const typename F::StateType shape{};
    F::Each([&](auto sec) {
        Sizer z(version);
        decltype(sec)::Fields(z, shape);
        most[i++] = z.Bytes();
    });
    return most;
}

std::string PrintedTag(const uint8_t* tag);

template <class F>
StateError Decode(const uint8_t* data, size_t size, uint32_t imageChecksum,
                  typename F::StateType& s, std::string* why) {
    // Says which check failed; built only on a refusal.
    auto refuse = [why](StateError error, const std::string& text) {
        if (why) *why = text;
        return error;
    };
    if (why) why->clear();
    // The header: a file that stops inside it is cut short if what there is
    // of the magic is right.
    const size_t magicPart = std::min(size, sizeof kMagic);
    if (magicPart > 0 && std::memcmp(data, kMagic, magicPart) != 0)
        return refuse(StateError::NotAState, "header: not a state's magic");
    if (size < kHeaderSize) return refuse(StateError::Truncated, "header: the file ends inside it");
    if (Get32(data + 28) != static_cast<uint32_t>(crc32(0L, data, 28)))
        return refuse(StateError::Corrupt, "header: its checksum does not match its bytes");
    const uint32_t length = Get32(data + 12);
    auto lengthText = [length] {
        return "header: a file length of " + std::to_string(length) + " bytes";
    };
    if (length < kHeaderSize + kTrailerSize || length > kMaxFileSize)
        return refuse(StateError::Corrupt, lengthText() + ", outside what a state can be");
    if (size < length)
        return refuse(StateError::Truncated,
                      lengthText() + ", but the file has " + std::to_string(size));
    if (size > length)
        return refuse(StateError::Corrupt,
                      lengthText() + ", but the file has " + std::to_string(size));
    const size_t body = size - kTrailerSize;
    if (Get32(data + body) != static_cast<uint32_t>(crc32(0L, data, static_cast<uInt>(body))))
        return refuse(StateError::Corrupt, "the file's checksum does not match its bytes");
    const uint32_t version = Get32(data + 8);
    if (version > F::kVersion)
        return refuse(StateError::Newer, "header: format version " + std::to_string(version));
    if (version == 0) return refuse(StateError::Corrupt, "header: format version 0");
    if (Get32(data + 16) != imageChecksum)
        return refuse(StateError::OtherCartridge,
                      "header: saved from the cartridge image of CRC-32 " +
                          Hex_Fixed(Get32(data + 16), 8) + ", not " + Hex_Fixed(imageChecksum, 8));

    // The sections a file of this version holds.
    constexpr size_t n = F::kSections;
    std::array<const char*, n> tags{};
    std::array<uint32_t, n> since{};
    {
        size_t i = 0;
        F::Each([&](auto sec) {
            tags[i] = decltype(sec)::kTag;
            since[i++] = SinceOf<decltype(sec)>();
        });
    }
    size_t count = 0;
    for (uint32_t v : since)
        count += v <= version;
    if (Get32(data + 20) != static_cast<uint32_t>(count) || Get32(data + 24) != 0)
        return refuse(StateError::Corrupt, "header: a section count of " +
                                               std::to_string(Get32(data + 20)) + " with " +
                                               std::to_string(Get32(data + 24)));
    const std::array<size_t, n> most = MostUnpacked<F>(version);

    std::array<bool, n> seen{};
    std::vector<uint8_t> raw;
    size_t at = kHeaderSize;
    for (size_t k = 0; k < count; ++k) {
        const std::string place = "section " + std::to_string(k + 1);
        if (body - at < kSectionHead)
            return refuse(StateError::Corrupt, place + ": the file ends inside its head");
        const uint8_t* head = data + at;
        const uint32_t stored = Get32(head + 4);
        const uint32_t unpacked = Get32(head + 8);
        const uint32_t packing = Get32(head + 12);
        at += kSectionHead;

        size_t which = n;
        for (size_t t = 0; t < n; ++t)
            if (since[t] <= version && std::memcmp(head, tags[t], 4) == 0) which = t;
        if (which == n)
            return refuse(StateError::Corrupt,
                          place + ": an unknown tag \"" + PrintedTag(head) + "\"");
        const std::string name = "section " + PrintedTag(head);
        if (seen[which]) return refuse(StateError::Corrupt, name + ": a second time");
        seen[which] = true;
        if (stored > body - at)
            return refuse(StateError::Corrupt, name + ": " + std::to_string(stored) +
                                                   " bytes stored, past the file's end");
        if (unpacked > most[which])
            return refuse(StateError::Corrupt, name + ": " + std::to_string(unpacked) +
                                                   " bytes unpacked, more than the " +
                                                   std::to_string(most[which]) + " it can hold");
        const uint8_t* bytes = data + at;
        at += stored;

        if (packing == kAsIs) {
            if (stored != unpacked)
                return refuse(StateError::Corrupt,
                              name + ": stored as is, but its two lengths differ");
            raw.assign(bytes, bytes + stored);
        } else if (packing == kZlib) {
            raw.resize(unpacked);
            uLongf got = unpacked;
            if (uncompress(raw.data(), &got, bytes, stored) != Z_OK || got != unpacked)
                return refuse(StateError::Corrupt, name + ": its packed bytes do not unpack to " +
                                                       std::to_string(unpacked));
        } else {
            return refuse(StateError::Corrupt,
                          name + ": an unknown packing " + std::to_string(packing));
        }

        Reader in(raw, version);
        size_t i = 0;
        F::Each([&](auto sec) {
            if (i++ == which) decltype(sec)::Fields(in, s);
        });
        if (!in.Done()) return refuse(StateError::Corrupt, name + ": " + in.Failed());
    }
    if (at != body)
        return refuse(StateError::Corrupt,
                      std::to_string(body - at) + " bytes after the last section");
    // Sections of later versions than the file's: their fields' defaults.
    {
        const std::vector<uint8_t> nothing;
        size_t i = 0;
        F::Each([&](auto sec) {
            if (since[i++] <= version) return;
            Reader defaults(nothing, 0);
            decltype(sec)::Fields(defaults, s);
        });
    }
    return StateError::None;
}

} // namespace state_format
