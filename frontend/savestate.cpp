/*
 * Turns the whole running machine into one block of bytes and back. State_Capture copies the live
 * globals into a MachineState and State_Encode lays that out as a header, tagged sections and a
 * closing checksum; State_Decode checks such bytes and fills a MachineState, which State_Apply
 * then puts into the globals. Decoding writes to the MachineState alone, so a refused file leaves
 * the running machine as it was. Each section has an Encode and Decode pair, or a plain copy,
 * whose field order must agree, and State_MachineChecksum runs over the same encoded bytes.
 */
#include "frontend/savestate.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cpu/cpu.h"
#include "frontend/display.h"
#include "frontend/state.h"
#include "ppu/io.h"
#include "ppu/render.h"

namespace {

// A copy that rewrites line endings changes these bytes, so State_Decode turns it down at the
// magic.
constexpr uint8_t kMagic[8] = {'Q', 'L', 'S', 'T', '\r', '\n', 0x1A, '\n'};
// Magic at 0, then four-byte fields: version at 8, file length at 12, cartridge checksum at 16,
// section count at 20, a zero at 24 and the CRC-32 of bytes 0 to 27 at 28.
constexpr size_t kHeaderSize = 32;
// Tag, stored length, unpacked length and packing, four bytes each.
constexpr size_t kSectionHead = 16;
// The CRC-32 of everything before it.
constexpr size_t kTrailerSize = 4;
// No state of this version comes near it; a length field above it is damage.
constexpr uint32_t kMaxFileSize = 64u << 20;

// These values are written into files, so changing one makes existing states unreadable.
enum Packing : uint32_t { kAsIs = 0, kZlib = 1 };

// Section tags of version 1, in the order they are written.
constexpr char kTagCpu[] = "CPU ";
constexpr char kTagRam[] = "RAM ";
constexpr char kTagPpu[] = "PPU ";
constexpr char kTagVram[] = "VRAM";
constexpr char kTagOam[] = "OAM ";
constexpr char kTagTiles[] = "TILE";
constexpr char kTagDraw[] = "DRAW";
constexpr char kTagScreen0[] = "SCR0";
constexpr char kTagScreen1[] = "SCR1";
constexpr char kTagSprite[] = "SPRS";
constexpr char kTagLoop[] = "LOOP";
// DecodeSection and MostUnpacked compare tags by address, not by text, so they must be handed a
// pointer out of this table or one of the arrays above, never a pointer into the file's bytes.
constexpr const char* kTags[] = {kTagCpu,  kTagRam,     kTagPpu,     kTagVram,   kTagOam, kTagTiles,
                                 kTagDraw, kTagScreen0, kTagScreen1, kTagSprite, kTagLoop};
constexpr int kSectionCount = static_cast<int>(std::size(kTags));

// The index is the one used for MachineState::Screens, so capture, encoding, decoding and apply
// must all agree on this order.
Surface* ScreenSurface(int i) {
    return i == 0 ? &Pant[0] : i == 1 ? &Pant[1] : &Sprite;
}

// ---- Little-endian bytes --------------------------------------------------------

void Put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    // Lowest byte first whatever the host's own order: 0x1234 in two bytes is appended as 34 12.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, int16_t v) {
    // Going through the unsigned type keeps the bit pattern and avoids sign extension: -1, the
    // Boolean True, becomes FF FF, and Reader::I16 turns that back into -1.
    Put(out, static_cast<uint16_t>(v), 2);
}
void Put32(std::vector<uint8_t>& out, int32_t v) {
    Put(out, static_cast<uint32_t>(v), 4);
}
uint32_t Get32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
// Overwrites four bytes already in place, for fields whose value is known only after what follows
// them has been written.
void Set32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reads a section's unpacked bytes in order; any read past its end, or
// bytes left over, make the section wrong. The first check that fails is
// kept, so that a refusal can say which.
class Reader {
  public:
    // Keeps pointers into the vector, which must outlive the reader and must not be resized while
    // it is in use.
    Reader(const std::vector<uint8_t>& bytes) : p_(bytes.data()), end_(p_ + bytes.size()) {}
    bool Ok() const { return ok_; }
    // Has to be the last call of a decode: it is what turns leftover bytes into a failure. Calling
    // it again gives the same answer, and DecodeSection relies on that.
    bool Done() {
        if (ok_ && p_ != end_) Fail("bytes left over after its last field");
        return ok_;
    }
    bool AtEnd() const { return p_ == end_; }
    // What failed, as a refusal names it.
    std::string Failed() const {
        // A failed Require is quoted as a check, while a failure of the section's shape is a
        // phrase that stands by itself.
        return failedCheck_ ? std::string("the check \"") + failed_ + "\" fails" : failed_;
    }
    void Fail(const char* what, bool check = false) {
        // Later failures are often just results of the first, since a read past the end yields 0,
        // so the first text is kept. The pointer is stored, not the characters, so `what` must be
        // a string literal or live as long as the reader.
        if (ok_) failed_ = what, failedCheck_ = check;
        ok_ = false;
    }
    // Takes 1 to 4 bytes, lowest first. Past the end it returns 0 without moving, so a decoder may
    // read on through its fields and look at the result once, as long as no loop depends on the
    // position alone.
    uint32_t U(int bytes) {
        if (end_ - p_ < bytes) {
            Fail("it ends inside a field");
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint32_t{p_[i]} << (8 * i);
        p_ += bytes;
        return v;
    }
    uint8_t U8() { return static_cast<uint8_t>(U(1)); }
    // Narrowed to 16 bits before the sign is given back: FF FF is read as 65535 and becomes -1.
    int16_t I16() { return static_cast<int16_t>(static_cast<uint16_t>(U(2))); }
    int32_t I32() { return static_cast<int32_t>(U(4)); }
    void Bytes(uint8_t* dest, size_t n) {
        // On failure nothing is copied and dest keeps what it held; there is no partial fill.
        if (static_cast<size_t>(end_ - p_) < n) {
            Fail("it ends inside a field");
            return;
        }
        std::memcpy(dest, p_, n);
        p_ += n;
    }
    // A value outside what the machine can hold: the file is not right.
    // `what` names the check, e.g. "PC in 0 to $FFFF".
    void Require(bool condition, const char* what) {
        if (!condition) Fail(what, true);
    }

  private:
    const uint8_t* p_;
    const uint8_t* end_;
    bool ok_ = true;
    const char* failed_ = "";
    bool failedCheck_ = false;
};

bool Byte(int v) {
    return v >= 0 && v <= 255;
}
// Exactly the two values are accepted, so a flag of 1 in a file is refused although C++ would
// treat it as true.
bool Boolean(int v) {
    return v == kFalse || v == kTrue;
}

// ---- Sections ------------------------------------------------------------------

void WriteSection(std::vector<uint8_t>& file, const char* tag, const std::vector<uint8_t>& raw,
                  bool pack) {
    file.insert(file.end(), tag, tag + 4);
    // The stored length is unknown until packing is done, so a zero holds its place. An offset is
    // remembered instead of a pointer because the vector may move as it grows.
    const size_t lengthAt = file.size();
    Put(file, 0, 4);
    Put(file, static_cast<uint32_t>(raw.size()), 4);
    if (pack) {
        Put(file, kZlib, 4);
        // zlib needs room for its worst case up front. The file is enlarged by that bound, packed
        // into directly, and then cut back to the size compress2 reports in `packed`.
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
        Put(file, kAsIs, 4);
        file.insert(file.end(), raw.begin(), raw.end());
        // Stored as is, both lengths are equal, and State_Decode insists on that.
        Set32(file.data() + lengthAt, static_cast<uint32_t>(raw.size()));
    }
}

// A screen as runs of equal pixels: width, height, then (pixel, count) pairs.
void EncodeScreen(const std::vector<uint32_t>& pixels, int width, int height,
                  std::vector<uint8_t>& raw) {
    // Three pixels of colour P followed by one of Q become the size, then (P, 3) and (Q, 1): 4 +
    // 16 bytes. Runs carry on across the ends of rows, so a picture of one colour is a single run.
    raw.clear();
    Put(raw, static_cast<uint32_t>(width), 2);
    Put(raw, static_cast<uint32_t>(height), 2);
    size_t i = 0;
    while (i < pixels.size()) {
        const uint32_t p = pixels[i];
        size_t j = i + 1;
        while (j < pixels.size() && pixels[j] == p)
            ++j;
        Put(raw, p, 4);
        Put(raw, static_cast<uint32_t>(j - i), 4);
        i = j;
    }
}

// Unpacks into `pixels`, not onto the surface; `like` only supplies the size the picture must
// have.
bool DecodeScreen(Reader& in, const Surface& like, std::vector<uint32_t>& pixels) {
    const int width = static_cast<int>(in.U(2));
    const int height = static_cast<int>(in.U(2));
    in.Require(width == like.Width() && height == like.Height(), "the screen's size");
    // Leaves before allocating, so the total below is that of an existing surface and not a number
    // taken from the file.
    if (!in.Ok()) return false;
    const size_t total = static_cast<size_t>(width) * static_cast<size_t>(height);
    pixels.assign(total, 0);
    size_t at = 0;
    // Testing Ok() as well as AtEnd() ends the loop when a pair is cut off, because a failed read
    // does not move the position.
    while (in.Ok() && !in.AtEnd()) {
        const uint32_t p = in.U(4);
        const uint32_t count = in.U(4);
        in.Require(count != 0, "a run of no pixels");
        // `at` never exceeds `total`, so the subtraction cannot wrap. Comparing this way round
        // also avoids the overflow that at + count could have where size_t is 32 bits. With 10
        // pixels and 7 filled, a count of 3 passes and 4 is refused.
        in.Require(count <= total - at, "runs within the screen");
        if (!in.Ok()) return false;
        std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(at), count, p);
        at += count;
    }
    // Runs that stop early are refused too; otherwise the rest of the picture would silently be
    // the zeros assigned above.
    in.Require(at == total, "runs that fill the screen");
    return in.Done();
}

// Writes 36 bytes. A change to the fields or their order has to be made in DecodeCpu and in the
// sum in MostUnpacked as well, and it also changes the result of State_MachineChecksum.
void EncodeCpu(const MachineState& s, std::vector<uint8_t>& raw) {
    raw.clear();
    for (int16_t v : {s.A, s.X, s.Y, s.S})
        Put16(raw, v);
    Put32(raw, s.PC);
    for (int16_t f : s.Flags)
        Put16(raw, f);
    Put16(raw, s.Cycles);
    Put16(raw, s.CurOpcode);
    Put32(raw, s.EffAddr);
    Put16(raw, s.BranchOffset);
}

// Values are stored before they are checked, so after a failure `s` may hold ones out of range.
// DecodeSection ignores the returned bool and asks the reader, where the failure stays recorded.
bool DecodeCpu(Reader& in, MachineState& s) {
    for (int16_t* r : {&s.A, &s.X, &s.Y, &s.S}) {
        *r = in.I16();
        in.Require(Byte(*r), "A, X, Y and S in 0 to 255");
    }
    s.PC = in.I32();
    in.Require(s.PC >= 0 && s.PC <= 0xFFFF, "PC in 0 to $FFFF");
    for (int16_t& f : s.Flags) {
        f = in.I16();
        in.Require(Boolean(f), "each flag set or clear");
    }
    s.Cycles = in.I16();
    s.CurOpcode = in.I16();
    in.Require(Byte(s.CurOpcode), "CurOpcode in 0 to 255");
    s.EffAddr = in.I32();
    // One more than the last address is allowed: CPU_Memory has an element 65536, which
    // State_Apply sets to zero.
    in.Require(s.EffAddr >= 0 && s.EffAddr <= 0x10000, "EffAddr in 0 to $10000");
    s.BranchOffset = in.I16();
    in.Require(s.BranchOffset >= -128 && s.BranchOffset <= 127, "BranchOffset in -128 to 127");
    return in.Done();
}

// The held buttons are a parameter so that State_Encode can store the real ones while
// State_MachineChecksum passes 0.
void EncodePpu(const MachineState& s, std::vector<uint8_t>& raw, uint8_t heldButtons) {
    raw.clear();
    Put(raw, s.Ctrl1, 1);
    Put(raw, s.Ctrl2, 1);
    Put(raw, s.Status, 1);
    Put16(raw, s.SprAddr);
    Put32(raw, s.VramAddr);
    Put16(raw, s.VramReadSkip);
    Put(raw, heldButtons, 1);
    Put32(raw, s.PadShift);
}

bool DecodePpu(Reader& in, MachineState& s) {
    s.Ctrl1 = in.U8();
    s.Ctrl2 = in.U8();
    s.Status = in.U8();
    s.SprAddr = in.I16();
    in.Require(Byte(s.SprAddr), "SPR_Addr in 0 to 255");
    s.VramAddr = in.I32(); // any value: the data port folds what it is given
    s.VramReadSkip = in.I16();
    in.Require(Boolean(s.VramReadSkip), "VRAM_ReadSkip set or clear");
    s.PadButtons = in.U8();
    s.PadShift = in.I32();
    in.Require(s.PadShift >= 0 && s.PadShift <= 512, "Pad_Shift in 0 to 512");
    return in.Done();
}

void EncodeTiles(const TileCacheSource& t, std::vector<uint8_t>& raw) {
    raw.clear();
    Put(raw, t.Drawn ? 1 : 0, 1);
    raw.insert(raw.end(), std::begin(t.Patterns), std::end(t.Patterns));
    raw.insert(raw.end(), std::begin(t.Palette), std::end(t.Palette));
}

bool DecodeTiles(Reader& in, TileCacheSource& t) {
    // Read as a number first, so that a byte of 2 is refused instead of quietly turning into true.
    const uint8_t drawn = in.U8();
    in.Require(drawn <= 1, "drawn 0 or 1");
    t.Drawn = drawn == 1;
    in.Bytes(t.Patterns, sizeof t.Patterns);
    in.Bytes(t.Palette, sizeof t.Palette);
    return in.Done();
}

// NameCache and CellRedrawn go out as raw bytes, while the 16-bit arrays go value by value so that
// the file does not depend on the host's byte order.
void EncodeDraw(const MachineState& s, std::vector<uint8_t>& raw) {
    raw.clear();
    raw.insert(raw.end(), std::begin(s.NameCache), std::end(s.NameCache));
    raw.insert(raw.end(), std::begin(s.CellRedrawn), std::end(s.CellRedrawn));
    Put16(raw, s.SpritesDrawn);
    for (int16_t v : s.SpriteSaveX)
        Put16(raw, v);
    for (int16_t v : s.SpriteSaveY)
        Put16(raw, v);
    for (int16_t v : s.DirtyGrid)
        Put16(raw, v);
    Put16(raw, s.RedrawAll);
}

bool DecodeDraw(Reader& in, MachineState& s) {
    in.Bytes(s.NameCache, sizeof s.NameCache);
    in.Bytes(s.CellRedrawn, sizeof s.CellRedrawn);
    for (uint8_t c : s.CellRedrawn)
        in.Require(c <= 1, "each CellRedrawn 0 or 1");
    s.SpritesDrawn = in.I16();
    in.Require(Boolean(s.SpritesDrawn), "SpritesDrawn set or clear");
    for (int16_t& v : s.SpriteSaveX)
        v = in.I16();
    // All X values precede all Y values in the file, so the pairs can be checked only once both
    // arrays are in. An X of 999 passes with any Y; an X of 300 fails, and so does an X of 10 with
    // a Y of 240.
    for (int16_t& v : s.SpriteSaveY)
        v = in.I16();
    // A saved piece lies where a sprite can be; 999 and above mean none.
    for (int i = 0; i < 64; ++i)
        in.Require(s.SpriteSaveX[i] >= 999 ||
                       (Byte(s.SpriteSaveX[i]) && s.SpriteSaveY[i] >= 0 && s.SpriteSaveY[i] < 240),
                   "each saved sprite piece on the picture or none");
    for (int16_t& v : s.DirtyGrid) {
        v = in.I16();
        in.Require(Boolean(v), "each DirtyGrid cell set or clear");
    }
    s.RedrawAll = in.I16();
    in.Require(Boolean(s.RedrawAll), "RedrawAll set or clear");
    return in.Done();
}

void EncodeLoop(const FramePosition& p, std::vector<uint8_t>& raw) {
    raw.clear();
    Put16(raw, p.FrameCount);
    Put16(raw, p.CycleCarry);
    Put32(raw, p.DebugBudget);
}

// The limits keep a file from giving the frame loop a carry or budget far from what it works with;
// FrameCount may be any 16-bit value that is not negative.
bool DecodeLoop(Reader& in, FramePosition& p) {
    p.FrameCount = in.I16();
    p.CycleCarry = in.I16();
    p.DebugBudget = in.I32();
    // A band's overshoot is one instruction and a sprite DMA at most.
    in.Require(p.FrameCount >= 0, "FrameCount not negative");
    in.Require(p.CycleCarry >= -4096 && p.CycleCarry <= 4096, "CycleCarry in -4096 to 4096");
    in.Require(p.DebugBudget >= -65536 && p.DebugBudget <= 65536, "DebugBudget in -65536 to 65536");
    return in.Done();
}

} // namespace

// Overwrites every part of `s` that the encoders read, so one MachineState can be used again for
// capture after capture.
void State_Capture(MachineState& s) {
    s.A = CPU_A;
    s.X = CPU_X;
    s.Y = CPU_Y;
    s.S = CPU_S;
    s.PC = CPU_PC;
    // The order N, V, B, D, I, Z, C is the order in the file. State_Apply has the same list, and
    // if the two differed, flags would be swapped on loading.
    const int16_t* flags[7] = {&Flag_N, &Flag_V, &Flag_B, &Flag_D, &Flag_I, &Flag_Z, &Flag_C};
    for (int i = 0; i < 7; ++i)
        s.Flags[i] = *flags[i];
    s.Cycles = CPU_Cycles;
    s.CurOpcode = CurOpcode;
    s.EffAddr = EffAddr;
    s.BranchOffset = BranchOffset;
    for (int a = 0; a < 65536; ++a)
        s.Memory[a] = static_cast<uint8_t>(CPU_Memory[a]);

    s.Ctrl1 = PPU_Ctrl1;
    s.Ctrl2 = PPU_Ctrl2;
    s.Status = PPU_Status;
    s.SprAddr = SPR_Addr;
    s.VramAddr = VRAM_Addr;
    s.VramReadSkip = VRAM_ReadSkip;
    s.PadButtons = Pad_Buttons;
    s.PadShift = Pad_Shift;
    for (int a = 0; a < kPPUMemorySize; ++a)
        s.VideoMemory[a] = static_cast<uint8_t>(PPU_Memory[a]);
    for (int i = 0; i < 256; ++i)
        s.SpriteMemory[i] = static_cast<uint8_t>(SPR_RAM[i]);
    s.TileCache = PPU_TileCacheSource;

    // The copies here and in State_Apply take their sizes from opposite sides, so each global and
    // its MachineState member must have the same type and length.
    std::memcpy(s.NameCache, NameCache, sizeof s.NameCache);
    std::memcpy(s.CellRedrawn, CellRedrawn, sizeof s.CellRedrawn);
    s.SpritesDrawn = SpritesDrawn;
    std::memcpy(s.SpriteSaveX, SpriteSaveX, sizeof s.SpriteSaveX);
    std::memcpy(s.SpriteSaveY, SpriteSaveY, sizeof s.SpriteSaveY);
    std::memcpy(s.DirtyGrid, DirtyGrid, sizeof s.DirtyGrid);
    s.RedrawAll = RedrawAll;

    for (int i = 0; i < 3; ++i) {
        const Surface& screen = *ScreenSurface(i);
        // The vector takes on the surface's current size, which State_Encode later assumes when it
        // writes width and height.
        s.Screens[i].assign(screen.Pixels(), screen.Pixels() + static_cast<size_t>(screen.Width()) *
                                                                   screen.Height());
    }
    s.Position = FrameLoop_Position();
}

// Does no checking of its own apart from the picture sizes: `s` must come from State_Capture or
// from a State_Decode that returned None.
void State_Apply(const MachineState& s) {
    CPU_A = s.A;
    CPU_X = s.X;
    CPU_Y = s.Y;
    CPU_S = s.S;
    CPU_PC = s.PC;
    int16_t* flags[7] = {&Flag_N, &Flag_V, &Flag_B, &Flag_D, &Flag_I, &Flag_Z, &Flag_C};
    for (int i = 0; i < 7; ++i)
        *flags[i] = s.Flags[i];
    CPU_Cycles = s.Cycles;
    CurOpcode = s.CurOpcode;
    EffAddr = s.EffAddr;
    BranchOffset = s.BranchOffset;
    for (int a = 0; a < 65536; ++a)
        CPU_Memory[a] = s.Memory[a];
    // The element past the 64 KB is not part of a state, so it is cleared here instead of keeping
    // a value from before the load.
    CPU_Memory[65536] = 0;

    PPU_Ctrl1 = s.Ctrl1;
    PPU_Ctrl2 = s.Ctrl2;
    PPU_Status = s.Status;
    SPR_Addr = s.SprAddr;
    VRAM_Addr = s.VramAddr;
    VRAM_ReadSkip = s.VramReadSkip;
    // Pad_Buttons is deliberately absent from this group: the buttons held at the moment of
    // loading stay in force, not those held when the state was saved.
    Pad_Shift = s.PadShift;
    for (int a = 0; a < kPPUMemorySize; ++a)
        PPU_Memory[a] = s.VideoMemory[a];
    for (int i = 0; i < 256; ++i)
        SPR_RAM[i] = s.SpriteMemory[i];
    // A state carries the patterns and palette the tile cache was drawn from, not the drawn tiles,
    // so the cache is drawn again here.
    PPU_DrawTileCache(s.TileCache);

    std::memcpy(NameCache, s.NameCache, sizeof NameCache);
    std::memcpy(CellRedrawn, s.CellRedrawn, sizeof CellRedrawn);
    SpritesDrawn = s.SpritesDrawn;
    std::memcpy(SpriteSaveX, s.SpriteSaveX, sizeof SpriteSaveX);
    std::memcpy(SpriteSaveY, s.SpriteSaveY, sizeof SpriteSaveY);
    std::memcpy(DirtyGrid, s.DirtyGrid, sizeof DirtyGrid);
    RedrawAll = s.RedrawAll;

    for (int i = 0; i < 3; ++i) {
        Surface& screen = *ScreenSurface(i);
        const size_t count = static_cast<size_t>(screen.Width()) * screen.Height();
        // Skipping leaves the surface's present picture, where copying a longer vector would write
        // past its pixels.
        if (s.Screens[i].size() != count) continue; // checked by State_Decode
        std::copy(s.Screens[i].begin(), s.Screens[i].end(), screen.Pixels());
        // Shown anew, and what the renderers knew of these pixels is gone.
        screen.Touch();
    }
    FrameLoop_SetPosition(s.Position);
}

// Replaces whatever `file` held. The sections go out in the order of kTags; State_Decode accepts
// them in any order but needs each exactly once.
void State_Encode(const MachineState& s, uint32_t imageChecksum, std::vector<uint8_t>& file) {
    file.clear();
    file.reserve(64 * 1024);
    file.insert(file.end(), std::begin(kMagic), std::end(kMagic));
    Put(file, kStateFormatVersion, 4);
    Put(file, 0, 4); // file length, set below
    Put(file, imageChecksum, 4);
    Put(file, static_cast<uint32_t>(kSectionCount), 4);
    Put(file, 0, 4);
    Put(file, 0, 4); // header checksum, set below

    // One buffer serves all sections in turn; each encoder clears it and each assign replaces its
    // contents.
    std::vector<uint8_t> raw;
    raw.reserve(256 * 1024);
    EncodeCpu(s, raw);
    WriteSection(file, kTagCpu, raw, false);
    raw.assign(std::begin(s.Memory), std::end(s.Memory));
    WriteSection(file, kTagRam, raw, true);
    EncodePpu(s, raw, s.PadButtons);
    WriteSection(file, kTagPpu, raw, false);
    raw.assign(std::begin(s.VideoMemory), std::end(s.VideoMemory));
    WriteSection(file, kTagVram, raw, true);
    raw.assign(std::begin(s.SpriteMemory), std::end(s.SpriteMemory));
    WriteSection(file, kTagOam, raw, false);
    EncodeTiles(s.TileCache, raw);
    WriteSection(file, kTagTiles, raw, true);
    EncodeDraw(s, raw);
    WriteSection(file, kTagDraw, raw, true);
    const char* screenTags[3] = {kTagScreen0, kTagScreen1, kTagSprite};
    for (int i = 0; i < 3; ++i) {
        const Surface& like = *ScreenSurface(i);
        EncodeScreen(s.Screens[i], like.Width(), like.Height(), raw);
        WriteSection(file, screenTags[i], raw, true);
    }
    EncodeLoop(s.Position, raw);
    WriteSection(file, kTagLoop, raw, false);

    // The three closing steps depend on one another: the length lies within the header checksum's
    // bytes, and both lie within the file checksum's. The trailer is counted here although it is
    // appended last.
    Set32(file.data() + 12, static_cast<uint32_t>(file.size() + kTrailerSize));
    Set32(file.data() + 28, static_cast<uint32_t>(crc32(0L, file.data(), 28)));
    const uLong crc = crc32(0L, file.data(), static_cast<uInt>(file.size()));
    Put(file, static_cast<uint32_t>(crc), 4);
}

// Covers the unpacked bytes, so packing has no influence on it. The drawing caches, the screens,
// the held buttons and the frame count are left out: two machines that differ in nothing else give
// the same number.
uint32_t State_MachineChecksum(const MachineState& s) {
    std::vector<uint8_t> raw;
    raw.reserve(128 * 1024);
    uLong crc = crc32(0L, Z_NULL, 0);
    // Reads `raw` through a reference, so it must be called right after the buffer is filled. The
    // tag is mixed in ahead of the bytes to mark where each section starts.
    auto section = [&](const char* tag) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(tag), 4);
        crc = crc32(crc, raw.data(), static_cast<uInt>(raw.size()));
    };
    EncodeCpu(s, raw);
    section(kTagCpu);
    raw.assign(std::begin(s.Memory), std::end(s.Memory));
    section(kTagRam);
    EncodePpu(s, raw, /*heldButtons=*/0);
    section(kTagPpu);
    raw.assign(std::begin(s.VideoMemory), std::end(s.VideoMemory));
    section(kTagVram);
    raw.assign(std::begin(s.SpriteMemory), std::end(s.SpriteMemory));
    section(kTagOam);
    EncodeTiles(s.TileCache, raw);
    section(kTagTiles);
    // Works on a copy, since the state itself must keep its frame count.
    FramePosition loop = s.Position;
    loop.FrameCount = 0;
    EncodeLoop(loop, raw);
    section(kTagLoop);
    return static_cast<uint32_t>(crc);
}

namespace {

// The most unpacked bytes a section of version 1 holds: its fields, or for a
// screen its size and one run per pixel. A claim above it is refused before
// anything is allocated for it.
size_t MostUnpacked(const char* tag) {
    // Four registers, PC, seven flags, Cycles, CurOpcode, EffAddr and BranchOffset, in EncodeCpu's
    // order: 8 + 4 + 14 + 2 + 2 + 4 + 2 = 36.
    if (tag == kTagCpu) return 4 * 2 + 4 + 7 * 2 + 2 + 2 + 4 + 2;
    if (tag == kTagRam) return sizeof MachineState::Memory;
    if (tag == kTagPpu) return 3 + 2 + 4 + 2 + 1 + 4;
    if (tag == kTagVram) return sizeof MachineState::VideoMemory;
    if (tag == kTagOam) return sizeof MachineState::SpriteMemory;
    if (tag == kTagTiles)
        return 1 + sizeof TileCacheSource::Patterns + sizeof TileCacheSource::Palette;
    if (tag == kTagDraw)
        return sizeof MachineState::NameCache + sizeof MachineState::CellRedrawn + 2 +
               sizeof MachineState::SpriteSaveX + sizeof MachineState::SpriteSaveY +
               sizeof MachineState::DirtyGrid + 2;
    if (tag == kTagLoop) return 2 + 2 + 4;
    // Only the screen tags are left at this point, so a new kind of section needs its own line
    // above or it would get the limit of Sprite.
    const int i = tag == kTagScreen0 ? 0 : tag == kTagScreen1 ? 1 : 2;
    const Surface& like = *ScreenSurface(i);
    // The worst case is a picture with no two neighbouring pixels alike, each a run of 8 bytes. A
    // surface of 256 by 240 would give 4 + 8 * 61,440 = 491,524.
    return 4 + 8 * static_cast<size_t>(like.Width()) * static_cast<size_t>(like.Height());
}

std::string Hex32(uint32_t v) {
    char text[12];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(v));
    return text;
}

// A tag as it can be printed: its letters, anything else as '?'.
std::string PrintedTag(const uint8_t* tag) {
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += tag[i] >= 0x20 && tag[i] <= 0x7E ? static_cast<char>(tag[i]) : '?';
    // Drops the padding that brings short tags to four characters: "CPU " prints as "CPU".
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

bool DecodeSection(const char* tag, const std::vector<uint8_t>& raw, MachineState& s,
                   std::string& failed) {
    // The branches need not return anything: every failure is kept in the reader, and the Done()
    // at the end also catches leftover bytes in the sections that are plain copies.
    Reader in(raw);
    if (tag == kTagCpu) {
        DecodeCpu(in, s);
    } else if (tag == kTagRam) {
        in.Bytes(s.Memory, sizeof s.Memory);
    } else if (tag == kTagPpu) {
        DecodePpu(in, s);
    } else if (tag == kTagVram) {
        in.Bytes(s.VideoMemory, sizeof s.VideoMemory);
    } else if (tag == kTagOam) {
        in.Bytes(s.SpriteMemory, sizeof s.SpriteMemory);
    } else if (tag == kTagTiles) {
        DecodeTiles(in, s.TileCache);
    } else if (tag == kTagDraw) {
        DecodeDraw(in, s);
    } else if (tag == kTagScreen0) {
        DecodeScreen(in, Pant[0], s.Screens[0]);
    } else if (tag == kTagScreen1) {
        DecodeScreen(in, Pant[1], s.Screens[1]);
    } else if (tag == kTagSprite) {
        DecodeScreen(in, Sprite, s.Screens[2]);
    } else if (tag == kTagLoop) {
        DecodeLoop(in, s.Position);
    }
    // `failed` is written only on a refusal.
    if (in.Done()) return true;
    failed = in.Failed();
    return false;
}

} // namespace

// Goes from the outside in: magic, header checksum, length, file checksum, version, cartridge,
// then the sections. `s` is filled as sections are read, so after any result but None it may be
// partly overwritten and must not be applied. `why` may be null.
StateError State_Decode(const uint8_t* data, size_t size, uint32_t imageChecksum, MachineState& s,
                        std::string* why) {
    // Says which check failed; built only on a refusal.
    auto refuse = [why](StateError error, const std::string& text) {
        if (why) *why = text;
        return error;
    };
    if (why) why->clear();
    // The header: a file that stops inside it is cut short if what there is
    // of the magic is right.
    const size_t magicPart = std::min(size, sizeof kMagic);
    // An empty file skips the comparison and is reported as cut short by the next check.
    if (magicPart > 0 && std::memcmp(data, kMagic, magicPart) != 0)
        return refuse(StateError::NotAState, "header: not a state's magic");
    if (size < kHeaderSize) return refuse(StateError::Truncated, "header: the file ends inside it");
    // Checked before any header field is used, so a damaged length is reported as damage and not
    // as a file cut short.
    if (Get32(data + 28) != static_cast<uint32_t>(crc32(0L, data, 28)))
        return refuse(StateError::Corrupt, "header: its checksum does not match its bytes");
    const uint32_t length = Get32(data + 12);
    if (length < kHeaderSize + kTrailerSize || length > kMaxFileSize)
        return refuse(StateError::Corrupt, "header: a file length of " + std::to_string(length) +
                                               " bytes, outside what a state can be");
    if (size < length)
        return refuse(StateError::Truncated, "header: a file length of " + std::to_string(length) +
                                                 " bytes, but the file has " +
                                                 std::to_string(size));
    if (size > length)
        return refuse(StateError::Corrupt, "header: a file length of " + std::to_string(length) +
                                               " bytes, but the file has " + std::to_string(size));
    // `size` equals `length` by now, so it is at least 36 and `body`, the offset of the trailer,
    // is at least 32.
    const size_t body = size - kTrailerSize;
    if (Get32(data + body) != static_cast<uint32_t>(crc32(0L, data, static_cast<uInt>(body))))
        return refuse(StateError::Corrupt, "the file's checksum does not match its bytes");
    // Read only after both checksums match, so a damaged version number is not mistaken for a
    // newer one. A later format is recognised as newer only if it keeps this header, the trailer
    // and the size limit.
    const uint32_t version = Get32(data + 8);
    if (version > kStateFormatVersion)
        return refuse(StateError::Newer, "header: format version " + std::to_string(version));
    if (version == 0) return refuse(StateError::Corrupt, "header: format version 0");
    if (Get32(data + 16) != imageChecksum)
        return refuse(StateError::OtherCartridge,
                      "header: saved from the cartridge image of CRC-32 " +
                          Hex32(Get32(data + 16)) + ", not " + Hex32(imageChecksum));
    if (Get32(data + 20) != static_cast<uint32_t>(kSectionCount) || Get32(data + 24) != 0)
        return refuse(StateError::Corrupt, "header: a section count of " +
                                               std::to_string(Get32(data + 20)) + " with " +
                                               std::to_string(Get32(data + 24)));

    // With the count fixed at kSectionCount, unknown tags refused and repeats refused, getting
    // through the loop means that every section was there once.
    bool seen[kSectionCount] = {};
    std::vector<uint8_t> raw;
    size_t at = kHeaderSize;
    for (int n = 0; n < kSectionCount; ++n) {
        const std::string place = "section " + std::to_string(n + 1);
        // `at` starts at 32 and moves only by amounts checked against what remains, so it never
        // passes `body` and these unsigned subtractions cannot wrap.
        if (body - at < kSectionHead)
            return refuse(StateError::Corrupt, place + ": the file ends inside its head");
        const uint8_t* head = data + at;
        const uint32_t stored = Get32(head + 4);
        const uint32_t unpacked = Get32(head + 8);
        const uint32_t packing = Get32(head + 12);
        at += kSectionHead;

        int which = -1;
        for (int t = 0; t < kSectionCount; ++t)
            if (std::memcmp(head, kTags[t], 4) == 0) which = t;
        if (which < 0)
            return refuse(StateError::Corrupt,
                          place + ": an unknown tag \"" + PrintedTag(head) + "\"");
        const char* tag = kTags[which];
        const std::string name = "section " + PrintedTag(head);
        if (seen[which]) return refuse(StateError::Corrupt, name + ": a second time");
        seen[which] = true;
        if (stored > body - at)
            return refuse(StateError::Corrupt, name + ": " + std::to_string(stored) +
                                                   " bytes stored, past the file's end");
        // Bounds the resize below, so a few packed bytes cannot claim gigabytes of memory.
        if (unpacked > MostUnpacked(tag))
            return refuse(StateError::Corrupt, name + ": " + std::to_string(unpacked) +
                                                   " bytes unpacked, more than the " +
                                                   std::to_string(MostUnpacked(tag)) +
                                                   " it can hold");
        const uint8_t* bytes = data + at;
        at += stored;

        if (packing == kAsIs) {
            if (stored != unpacked)
                return refuse(StateError::Corrupt,
                              name + ": stored as is, but its two lengths differ");
            raw.assign(bytes, bytes + stored);
        } else if (packing == kZlib) {
            raw.resize(unpacked);
            // Going in, `got` is the room available; coming out, it is the number of bytes
            // written. Data that would unpack to more makes uncompress fail, and data that unpacks
            // to less is caught by the comparison.
            uLongf got = unpacked;
            if (uncompress(raw.data(), &got, bytes, stored) != Z_OK || got != unpacked)
                return refuse(StateError::Corrupt, name + ": its packed bytes do not unpack to " +
                                                       std::to_string(unpacked));
        } else {
            return refuse(StateError::Corrupt,
                          name + ": an unknown packing " + std::to_string(packing));
        }

        std::string failed;
        if (!DecodeSection(tag, raw, s, failed))
            return refuse(StateError::Corrupt, name + ": " + failed);
    }
    // Catches bytes between the last section and the trailer, which the checksum alone would
    // accept.
    if (at != body)
        return refuse(StateError::Corrupt,
                      std::to_string(body - at) + " bytes after the last section");
    return StateError::None;
}

// Returns string literals, so the caller has nothing to free. The switch has no default, which
// lets a compiler warn when a new StateError lacks a text; the last return serves values outside
// the enum.
const char* State_ErrorText(StateError error) {
    switch (error) {
    case StateError::None: return "";
    case StateError::Truncated: return "the file is incomplete (it was cut short)";
    case StateError::Corrupt: return "the file is damaged";
    case StateError::NotAState: return "the file is not a Quillaro state";
    case StateError::Newer: return "the file was written by a newer version of Quillaro";
    case StateError::OtherCartridge: return "it was saved from another cartridge";
    }
    return "";
}
