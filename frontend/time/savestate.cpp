/*
 * Binds the format templates to Version1 behind plain functions, so that callers handle a
 * MachineState and file bytes without the template header.
 */
#include "frontend/time/savestate.h"

#include <cstdio>

#include "frontend/time/savestate_format.h"

namespace state_format {

// Reads exactly four bytes, with no terminator needed. Bytes outside 0x20 to 0x7E become '?', then
// trailing spaces go: "CPU " gives "CPU".
std::string PrintedTag(const uint8_t* tag) {
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += tag[i] >= 0x20 && tag[i] <= 0x7E ? static_cast<char>(tag[i]) : '?';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace state_format

// The functions below name Version1 themselves, so raising the constant alone stops the build
// here.
static_assert(state_format::Version1::kVersion == kStateFormatVersion);

void SaveState_Capture(MachineState& s) {
    state_format::Capture<state_format::Version1>(s);
}

// Checks no values. A screen whose size differs from its surface is skipped while the rest is
// still applied.
void SaveState_Apply(const MachineState& s) {
    state_format::Apply<state_format::Version1>(s);
}

void SaveState_Encode(const MachineState& s, uint32_t imageChecksum, std::vector<uint8_t>& file) {
    state_format::Encode<state_format::Version1>(s, imageChecksum, file);
}

uint32_t SaveState_MachineChecksum(const MachineState& s) {
    return state_format::MachineChecksum<state_format::Version1>(s);
}

// Sections are read into `s` one after another, so a refusal can leave it partly filled; apply it
// only after None.
StateError SaveState_Decode(const uint8_t* data, size_t size, uint32_t imageChecksum,
                            MachineState& s, std::string* why) {
    return state_format::Decode<state_format::Version1>(data, size, imageChecksum, s, why);
}

const char* SaveState_ErrorText(StateError error) {
    switch (error) {
    case StateError::None: return "";
    case StateError::Truncated: return "the file is incomplete (it was cut short)";
    case StateError::Corrupt: return "the file is damaged";
    case StateError::NotAState: return "the file is not a Quillaro state";
    case StateError::Newer: return "the file was written by a newer version of Quillaro";
    case StateError::OtherCartridge: return "it was saved from another cartridge";
    }
    // Reached only by a value that is no enumerator.
    return "";
}
