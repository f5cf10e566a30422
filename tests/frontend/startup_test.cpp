/*
 * Runs Emu_Load and compares the globals, menu marks and labels it leaves behind with what the
 * settings file asked for. One table pairs whole files with their outcome; the other pairs single
 * frame skip texts with a number and a caption. The last test writes no settings and checks the
 * values, menus and opcode table that every start must set up. The state is global and outlives a
 * load, so the last two tests plant wrong values before calling Emu_Load, and a forgotten
 * assignment then shows.
 */
#include <cstring>
#include <string>

#include "frontend_fixture.h"

namespace {

class StartupTest : public FrontendTest {};

struct SettingsCase {
    const char* name;
    const char* file; // nullptr: no settings file
    bool useMask;
    bool doubleBuffer;
    const char* doubleb; // the text kept for the display set-up
    int palette;         // entry checked, 0 for none
    const char* lblpal;
    int16_t frameSkip;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SettingsCase; without it a failure would dump the struct's bytes.
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

// Section and key names match in any case, values only exactly: "Palette=bw" checks entry 3, while
// "palette=VSEXCITE" checks none and leaves the default label. Likewise "doubleb=yes" keeps its
// text for the display set-up but does not switch double buffering on; only the rows with "1" do.
const SettingsCase kSettings[] = {
    {"Missing", nullptr, false, false, "", 0, " wpal", 0},
    {"Full", "[General]\nlastdir=/roms/\nFrameskip=3\n[Video]\npalette=lcd\ndoubleb=1\nmasks=on\n",
     true, true, "1", 2, " LCD Screen", 3},
    {"VideoOnly", "[Video]\npalette=quillaro\n", false, false, "", 8, " Quillaro Personal", 0},
    {"KeysInOtherCase", "[GENERAL]\nFRAMESKIP=7\n[video]\nPalette=bw\nDoubleB=1\nMASKS=on\n", true,
     true, "1", 3, " Black && White", 7},
    {"ValuesComparedExactly", "[Video]\npalette=VSEXCITE\ndoubleb=yes\nmasks=ON\n", false, false,
     "yes", 0, " wpal", 0},
    {"DoubleBufferOff", "[Video]\ndoubleb=0\npalette=red\n", false, false, "0", 4, " Red", 0},
    {"EmptyValues", "[General]\nframeskip=\n[Video]\npalette=\ndoubleb=\nmasks=\n", false, false,
     "", 0, " wpal", 0},
};

class SettingsStartup : public StartupTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsStartup, OptionsFollowTheSettingsFile) {
    const SettingsCase& c = GetParam();
    if (c.file) WriteSettings(c.file);
    // Taken before Emu_Load, which may write to the file; read later, it could not show a change.
    const std::string before = c.file ? ReadSettings() : "";
    Emu_Load();

    EXPECT_EQ(UseMask != 0, c.useMask);
    EXPECT_EQ(Emu.Menu_Video_Mask.Checked(), c.useMask);
    EXPECT_EQ(DoubleBuffer != 0, c.doubleBuffer);
    EXPECT_EQ(Emu.Menu_Video_DobleBuff.Checked(), c.doubleBuffer);
    EXPECT_EQ(DoubleBSetting, c.doubleb);
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(Emu.PaletteEntry(n)->Checked(), n == c.palette) << n;
    EXPECT_EQ(Emu.lblpal.Caption(), c.lblpal);
    EXPECT_EQ(FrameSkip, c.frameSkip);
    EXPECT_EQ(Emu.lblfrmskp.Caption(), std::to_string(c.frameSkip));
    if (c.palette == 0) {
        // Nothing matched, so nothing was written, or even created.
        EXPECT_EQ(std::filesystem::exists(dir + "/quillaro.ini"), c.file != nullptr);
        EXPECT_EQ(c.file ? ReadSettings() : "", before);
    } else {
        // A matched palette is compared through Palette_SettingsValue, not with the whole file, as
        // the load may rewrite the entry.
        EXPECT_EQ(Ini_Read("Video", "palette"), Palette_SettingsValue(c.palette));
    }
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, SettingsStartup, ::testing::ValuesIn(kSettings),
                         [](const auto& info) { return std::string(info.param.name); });

struct SkipText {
    const char* text;
    int16_t frameSkip;
    const char* caption; // nullptr: the text as written
};

// Whole numbers, fractions rounded half to even, and what cannot be used. A
// number is shown as written; what is no usable number shows the 0 in use.
const SkipText kSkipTexts[] = {
    {"0", 0, nullptr},
    {"-0", 0, nullptr},
    {"12", 12, nullptr},
    {"25", 25, nullptr},
    {"40", 40, nullptr},
    {"-3", -3, nullptr},
    {"+4", 4, nullptr},
    {"007", 7, nullptr},
    {"4 ", 4, nullptr},
    {"+1.5", 2, nullptr},
    {"2.5", 2, nullptr},
    {"3.5", 4, nullptr},
    {"-2.5", -2, nullptr},
    {"-3.5", -4, nullptr},
    {"0.5", 0, nullptr},
    {"2.51", 3, nullptr},
    {"2.500001", 3, nullptr},
    {"1.49", 1, nullptr},
    {"7.", 7, nullptr},
    {".6", 1, nullptr},
    {"32767", 32767, nullptr},
    {"-32768", -32768, nullptr},
    {"32767.4", 32767, nullptr},
    {"32767.5", 0, "0"},
    {"32768", 0, "0"},
    {"-32769", 0, "0"},
    {"99999999999999", 0, "0"},
    {"", 0, "0"},
    {"abc", 0, "0"},
    {"4x", 0, "0"},
    {"1e2", 0, "0"},
    {"--1", 0, "0"},
    {"+", 0, "0"},
    {".", 0, "0"},
    {"1.2.3", 0, "0"},
    {"1,5", 0, "0"},
    {"0x10", 0, "0"},
};

TEST_F(StartupTest, FrameSkipSettingReadAsAWholeNumberAndShownAsWritten) {
    for (const SkipText& s : kSkipTexts) {
        SCOPED_TRACE(testing::Message() << "frameskip=\"" << s.text << "\"");
        WriteSettings(std::string("[General]\nframeskip=") + s.text + "\n");
        // No row expects 99 or "stale", so neither can survive from before the load or be mistaken
        // for a result.
        FrameSkip = 99;
        Emu.lblfrmskp.SetCaption("stale");
        Emu_Load();
        EXPECT_EQ(FrameSkip, s.frameSkip);
        // The caption follows the text, not the number: "007" gives 7 but shows "007". "32767.5"
        // would round to 32768, which int16_t cannot hold, so number and caption both fall back to
        // 0.
        EXPECT_EQ(Emu.lblfrmskp.Caption(), s.caption ? s.caption : s.text);
    }
}

TEST_F(StartupTest, FixedValuesMenusAndTheOpcodeTable) {
    // The table is cleared and the flags and menu entries below are set opposite to the expected
    // result, so the checks depend on Emu_Load doing the work.
    std::memset(OpcodeTable, 0, sizeof OpcodeTable);
    DebugOn = kTrue;
    RomReady = kTrue;
    Mode2X = DirtyRects = kFalse;
    ShowStatusIcon(Emu.imgplay);
    Emu.Menu_Emu_Start.SetEnabled(true);
    Emu.Menu_Emu_Pause.SetEnabled(true);
    Emu.Menu_Emu_Reset.SetEnabled(true);

    Emu_Load();

    EXPECT_FALSE(DebugOn);
    EXPECT_EQ(Mode2X, kTrue);
    EXPECT_EQ(DirtyRects, kTrue);
    EXPECT_EQ(CyclesPerLine, 86);
    EXPECT_FALSE(RomReady);
    EXPECT_FALSE(Emu.Menu_Emu_Start.Enabled());
    EXPECT_FALSE(Emu.Menu_Emu_Pause.Enabled());
    EXPECT_FALSE(Emu.Menu_Emu_Reset.Enabled());
    EXPECT_EQ(Icon(), "imgstop");
    EXPECT_STREQ(OpcodeTable[0xA9].Mnemonic, "LDA");
    EXPECT_EQ(OpcodeTable[0x02].AddrMode, AM_NONE);
    EXPECT_FALSE(EmuRunning);
    EXPECT_FALSE(StopRequest);
    EXPECT_TRUE(backend.messages.empty());
}

} // namespace
