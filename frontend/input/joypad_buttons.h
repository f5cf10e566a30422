// Joypad 1's eight buttons by bit of Pad_Buttons, in the order in which the
// joypad port hands them to the program: the one list that names them for
// the key map and its window, movies and the runner.
#pragma once

inline constexpr int kJoypadButtons = 8;

struct JoypadButton {
    // As windows and messages show it; the runner takes it in any case.
    const char* name;
    // Its place in a movie's input line: Select is 's', Start 'S'.
    char letter;
};

inline constexpr JoypadButton kJoypadButtonList[kJoypadButtons] = {
    {"A", 'A'},  {"B", 'B'},    {"Select", 's'}, {"Start", 'S'},
    {"Up", 'U'}, {"Down", 'D'}, {"Left", 'L'},   {"Right", 'R'},
};
