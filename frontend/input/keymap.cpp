/*
 * Keeps the two maps from joypad buttons to keys and gamepad inputs, with the names, refusals and
 * settings text that go with them. KeyName and PadNames turn a mapping into text for KeyMap_Save,
 * and KeyFromName and ParsePads turn it back for KeyMap_Load. The window asks the two refusal
 * functions before it changes an entry, while loading makes its own checks on whole halves. Both
 * ways keep the same rule: no key or input plays two buttons.
 */
#include "frontend/input/keymap.h"

#include <cstdio>
#include <vector>

#include "settings/ini.h"

namespace {

// Read as key codes: Z 90, X 88, A 65, S 83, Up 38, Down 40, Left 37,
// Right 39. A key's position is its bit of Pad_Buttons, in the order in which
// the joypad port hands the buttons to the program: A, B, Select, Start, Up,
// Down, Left, Right.
constexpr char kDesignedKeys[] = "ZXAS&(%'";

// No input appears in two masks. KeyMap_Load fills missing entries from here and then looks for
// overlaps, so a shared input would be reported as a fault even with an empty section.
constexpr uint32_t kDefaultPads[kJoypadButtons] = {
    PadBit(PadInput::A),
    PadBit(PadInput::X) | PadBit(PadInput::B), // west or east
    PadBit(PadInput::Back),
    PadBit(PadInput::Start),
    PadBit(PadInput::DpadUp) | PadBit(PadInput::LeftYMinus),
    PadBit(PadInput::DpadDown) | PadBit(PadInput::LeftYPlus),
    PadBit(PadInput::DpadLeft) | PadBit(PadInput::LeftXMinus),
    PadBit(PadInput::DpadRight) | PadBit(PadInput::LeftXPlus),
};

constexpr const char* kSection = "Joypad";

struct NamedKey {
    int16_t code;
    const char* name;
};
// KeyName looks here last, after the codes whose names it can work out. The names are also the
// spelling in the settings file: change one, and a stored mapping that uses it no longer loads.
constexpr NamedKey kNamedKeys[] = {
    {8, "Backspace"},   {9, "Tab"},        {13, "Enter"},      {19, "Pause"},
    {27, "Esc"},        {32, "Space"},     {33, "Page Up"},    {34, "Page Down"},
    {35, "End"},        {36, "Home"},      {37, "Left"},       {38, "Up"},
    {39, "Right"},      {40, "Down"},      {45, "Insert"},     {46, "Delete"},
    {93, "Menu"},       {106, "Num *"},    {107, "Num +"},     {108, "Num Enter"},
    {109, "Num -"},     {110, "Num ."},    {111, "Num /"},
};

constexpr int16_t kCharKeys = 256;

// A character key's name: the character, in UTF-8.
std::string CharName(int c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else {
        // Two bytes are enough, as IsCharKey lets nothing above 0xFF through. For 0xE9 they are
        // 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// Digits and letters are left out because they have codes of their own; 256 + 'A' is no key. The
// Right arrow's 39 gives c = -217, so it is not taken for the apostrophe, which is 295.
bool IsCharKey(int16_t code) {
    const int c = code - kCharKeys;
    const bool ascii = c >= 0x21 && c <= 0x7E && !(c >= '0' && c <= '9') &&
                       !(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z');
    return ascii || (c >= 0xA1 && c <= 0xFF);
}

// What the program itself does with a key of its own; nullptr for any other.
const char* ProgramUse(int16_t code) {
    // The texts are verb phrases because callers put the subject in front: "F5 is the program's
    // own: it saves the state." Backspace is missing on purpose: its rewind gives way once it
    // plays a button.
    switch (code) {
    case 112: return "opens the About window";     // F1
    case 116: return "saves the state";            // F5
    case 118: return "loads the state";            // F7
    case 120: return "quits";                      // F9
    case 122: return "switches to full screen";    // F11
    case 123: return "saves a screenshot";         // F12
    case kKeyTab: return "runs the machine fast while it is held";
    case kCharKeys + '+':
    case 107: return "raises the frame skip";
    case kCharKeys + '-':
    case 109: return "lowers the frame skip";
    default: break;
    }
    // The digits 1 to 9, on the main block or the keypad.
    if ((code >= '1' && code <= '9') || (code >= 97 && code <= 105)) return "chooses a state slot";
    return nullptr;
}

struct NamedInput {
    const char* name;
    const char* label;
};
// Indexed by the value of PadInput, so the order must follow the enum. A list that is too short
// still compiles and leaves null names at its end.
constexpr NamedInput kPadNames[kPadInputs] = {
    {"a", "A"},
    {"b", "B"},
    {"x", "X"},
    {"y", "Y"},
    {"back", "Back"},
    {"guide", "Guide"},
    {"start", "Start"},
    {"leftstick", "Left stick press"},
    {"rightstick", "Right stick press"},
    {"leftshoulder", "LB"},
    {"rightshoulder", "RB"},
    {"dpup", "D-pad up"},
    {"dpdown", "D-pad down"},
    {"dpleft", "D-pad left"},
    {"dpright", "D-pad right"},
    {"misc1", "Misc"},
    {"paddle1", "Paddle 1"},
    {"paddle2", "Paddle 2"},
    {"paddle3", "Paddle 3"},
    {"paddle4", "Paddle 4"},
    {"touchpad", "Touchpad"},
    {"leftx-", "Stick left"},
    {"leftx+", "Stick right"},
    {"lefty-", "Stick up"},
    {"lefty+", "Stick down"},
    {"rightx-", "Right stick left"},
    {"rightx+", "Right stick right"},
    {"righty-", "Right stick up"},
    {"righty+", "Right stick down"},
    {"lefttrigger", "LT"},
    {"righttrigger", "RT"},
};

int PadFromName(const std::string& name) {
    for (int i = 0; i < kPadInputs; ++i)
        if (name == kPadNames[i].name) return i;
    return -1;
}

// Names come out in bit order, whatever order they were read in: "x b" is written back as "b x".
std::string PadNames(uint32_t inputs) {
    std::string text;
    for (int i = 0; i < kPadInputs; ++i) {
        if (!(inputs & (uint32_t{1} << i))) continue;
        if (!text.empty()) text += ' ';
        text += kPadNames[i].name;
    }
    return text;
}

// The inputs named in a value ("x b"), or nothing when a name is unknown or
// none is given.
bool ParsePads(const std::string& value, uint32_t& inputs) {
    // Cleared first, so the caller's earlier value is lost even on failure, and an unknown name
    // leaves a partial mask behind. For "x b" the names add 4 and 2, giving 6.
    inputs = 0;
    size_t at = 0;
    while (at < value.size()) {
        if (value[at] == ' ' || value[at] == '\t') {
            ++at;
            continue;
        }
        size_t end = value.find_first_of(" \t", at);
        if (end == std::string::npos) end = value.size();
        const int in = PadFromName(value.substr(at, end - at));
        if (in < 0) return false;
        inputs |= uint32_t{1} << in;
        at = end;
    }
    return inputs != 0;
}

// Builds keys such as "KeySelect" or "PadUp". The button names are thus part of the file's format
// as well as of the display.
std::string SettingsKey(const char* half, int bit) {
    return std::string(half) + JoypadButtonName(bit);
}

} // namespace

// The same values as kDesignedKeys, so the map is usable before KeyMap_Load runs; change both
// together. The four punctuation characters stand for the arrows' codes 38, 40, 37 and 39.
int16_t KeyMap[kJoypadButtons] = {'Z', 'X', 'A', 'S', '&', '(', '%', '\''};
uint32_t PadMap[kJoypadButtons] = {kDefaultPads[0], kDefaultPads[1], kDefaultPads[2],
                                   kDefaultPads[3], kDefaultPads[4], kDefaultPads[5],
                                   kDefaultPads[6], kDefaultPads[7]};

const char* JoypadButtonName(int bit) {
    return bit >= 0 && bit < kJoypadButtons ? kJoypadButtonList[bit].name : "";
}

// Each name must belong to one code only, or KeyFromName would return the lower one. Code 97 gives
// "Num 1" and 112 gives "F1".
std::string KeyName(int16_t code) {
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
        return std::string(1, static_cast<char>(code));
    if (code >= 96 && code <= 105) return "Num " + std::to_string(code - 96);
    if (code >= 112 && code <= 135) return "F" + std::to_string(code - 111);
    if (IsCharKey(code)) return CharName(code - kCharKeys);
    for (const NamedKey& k : kNamedKeys)
        if (k.code == code) return k.name;
    return {};
}

int16_t KeyFromName(const std::string& name) {
    // Without this test an empty name would match the first code that has no name.
    if (name.empty()) return 0;
    // Trying each code through KeyName keeps the two directions in step without a second table.
    // The match is exact, so "z" finds nothing and gives 0.
    for (int16_t code = 1; code < kCharKeys + 0x100; ++code)
        if (KeyName(code) == name) return code;
    return 0;
}

std::string KeyMap_Refusal(int16_t code, int16_t shift, int bit) {
    // Pressed alone, a modifier comes with its own bit set (or not, as the
    // system has it): what it is matters, not the state.
    if (code == kKeyShift || code == kKeyCtrl || code == kKeyAlt) {
        const char* name = code == kKeyShift ? "Shift" : code == kKeyCtrl ? "Ctrl" : "Alt";
        return std::string(name) +
               " plays no button: while Shift, Ctrl or Alt is held, no key plays one.";
    }
    // Exact values: Ctrl alone is 2, so Ctrl+Shift+L (3) gets the general answer.
    if (shift != 0) {
        if (shift == 2 && code == 'L') return "Ctrl+L is the program's own: it opens the ROM browser.";
        if (shift == 4 && code == 115) return "Alt+F4 is the program's own: it quits.";
        return "Press the key alone: a key held with Shift, Ctrl or Alt plays no button.";
    }
    const std::string name = KeyName(code);
    if (name.empty()) return "That key cannot play a button.";
    if (const char* use = ProgramUse(code)) return name + " is the program's own: it " + use + ".";
    // The button's own key is skipped, so pressing it again is accepted. To swap two buttons'
    // keys, one of them must first move to a free key.
    for (int other = 0; other < kJoypadButtons; ++other)
        if (other != bit && KeyMap[other] == code)
            return name + " plays " + JoypadButtonName(other) + " already.";
    return {};
}

const char* PadInputName(PadInput in) {
    const int i = static_cast<int>(in);
    return i >= 0 && i < kPadInputs ? kPadNames[i].name : "";
}

const char* PadInputLabel(PadInput in) {
    const int i = static_cast<int>(in);
    return i >= 0 && i < kPadInputs ? kPadNames[i].label : "";
}

std::string PadInputsLabel(uint32_t inputs) {
    std::string text;
    for (int i = 0; i < kPadInputs; ++i) {
        if (!(inputs & (uint32_t{1} << i))) continue;
        if (!text.empty()) text += " or ";
        text += kPadNames[i].label;
    }
    return text.empty() ? "none" : text;
}

std::string PadMap_Refusal(PadInput in, int bit) {
    const int i = static_cast<int>(in);
    // Must come before the table and PadBit are used. A set has 32 bits but there are 31 inputs,
    // so bit 31 would end up here.
    if (i < 0 || i >= kPadInputs) return "That input cannot play a button.";
    for (int other = 0; other < kJoypadButtons; ++other)
        if (other != bit && (PadMap[other] & PadBit(in)))
            return std::string(kPadNames[i].label) + " plays " + JoypadButtonName(other) +
                   " already.";
    return {};
}

// One input of a button's mask is enough. D-pad up and stick up together give just bit 4 (0x10),
// and letting go of one keeps Up held.
uint8_t PadMap_Bits(uint32_t held) {
    uint8_t bits = 0;
    for (int b = 0; b < kJoypadButtons; ++b)
        if (held & PadMap[b]) bits = static_cast<uint8_t>(bits | (1u << b));
    return bits;
}

// Changes the maps in memory only; the file follows when the caller runs KeyMap_Save.
void KeyMap_SetDefaults() {
    for (int b = 0; b < kJoypadButtons; ++b) {
        KeyMap[b] = kDesignedKeys[b];
        PadMap[b] = kDefaultPads[b];
    }
}

bool KeyMap_IsDefault() {
    for (int b = 0; b < kJoypadButtons; ++b)
        if (KeyMap[b] != kDesignedKeys[b] || PadMap[b] != kDefaultPads[b]) return false;
    return true;
}

void KeyMap_Load() {
    // Set first, so that a half found faulty below simply keeps its defaults. Values are gathered
    // in local arrays and copied only when the whole half is valid.
    KeyMap_SetDefaults();

    // The first fault found in each half, said on standard error: a
    // hand-edited section that plays nothing would otherwise leave the user
    // wondering why the defaults play.
    std::string keysFault;
    int16_t keys[kJoypadButtons];
    for (int b = 0; b < kJoypadButtons; ++b) {
        keys[b] = kDesignedKeys[b];
        const std::string key = SettingsKey("Key", b);
        const std::string text = Ini_Read(kSection, key);
        // A missing entry keeps its default, which still counts in the duplicate test. With KeyA=X
        // as the only line, X would play both A and B, so all eight designed keys stay.
        if (text.empty()) continue;
        keys[b] = KeyFromName(text);
        // Only the first fault is reported; after it the gathered keys are not used.
        if (!keysFault.empty()) continue;
        if (keys[b] == 0) keysFault = key + "=" + text + " names no key";
        else if (const char* use = ProgramUse(keys[b]))
            keysFault = key + "=" + text + ": " + text + " " + use;
    }
    for (int b = 0; b < kJoypadButtons && keysFault.empty(); ++b)
        for (int other = b + 1; other < kJoypadButtons && keysFault.empty(); ++other)
            if (keys[b] == keys[other])
                keysFault = KeyName(keys[b]) + " for both " + JoypadButtonName(b) + " and " +
                            JoypadButtonName(other);
    if (keysFault.empty()) {
        for (int b = 0; b < kJoypadButtons; ++b)
            KeyMap[b] = keys[b];
    } else {
        std::fprintf(stderr, "quillaro: settings section %s: %s; the designed keys play\n",
                     kSection, keysFault.c_str());
    }

    std::string padsFault;
    uint32_t pads[kJoypadButtons];
    for (int b = 0; b < kJoypadButtons; ++b) {
        pads[b] = kDefaultPads[b];
        const std::string key = SettingsKey("Pad", b);
        const std::string text = Ini_Read(kSection, key);
        if (!text.empty() && !ParsePads(text, pads[b]) && padsFault.empty())
            padsFault = key + "=" + text + " names no gamepad input";
    }
    // Collects the inputs taken so far. With PadA=x alone, used is 4 after A, and B's default mask
    // 6 shares that bit, so the fault names B and the pad half stays at its defaults.
    uint32_t used = 0;
    for (int b = 0; b < kJoypadButtons && padsFault.empty(); ++b) {
        if (used & pads[b])
            padsFault = std::string("an input for ") + JoypadButtonName(b) + " plays another button";
        used |= pads[b];
    }
    if (padsFault.empty()) {
        for (int b = 0; b < kJoypadButtons; ++b)
            PadMap[b] = pads[b];
    } else {
        std::fprintf(stderr,
                     "quillaro: settings section %s: %s; the original gamepad buttons play\n",
                     kSection, padsFault.c_str());
    }
}

// Writes all sixteen entries, those at their defaults too, so later changes to the defaults do not
// reach a mapping saved in this way.
void KeyMap_Save() {
    std::vector<IniEntry> entries;
    for (int b = 0; b < kJoypadButtons; ++b)
        entries.emplace_back(SettingsKey("Key", b), KeyName(KeyMap[b]));
    for (int b = 0; b < kJoypadButtons; ++b)
        entries.emplace_back(SettingsKey("Pad", b), PadNames(PadMap[b]));
    Ini_WriteSection(kSection, entries);
}
