// Arbitrary bytes as a save-state file, checked by the state decoder as a
// load checks a file someone shared. Accepted files must round-trip: the
// state they hold, written again, decodes to the same state.
//
// A mutation that changes a byte of a section almost always breaks a
// length or a checksum, and then only the first checks of the header are
// ever run. So the mutator takes the file apart into its sections, mutates
// one of them unpacked (or the list of sections, or a header field), and
// puts it together with every length and both checksums mended: the input
// reaches the section decoders. One mutation in eight is of the raw bytes,
// with only the checksums mended or nothing at all, so that the framing's
// own checks are fuzzed too. QUILLARO_FUZZ_MEND=0 turns the mending off
// and leaves libFuzzer's plain byte mutations.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "frontend/time/savestate.h"
#include "harness.h"
#include "tests/savestate/state_sections.h"

// Weak, so that the replay of the committed corpus links without libFuzzer
// (it never mutates).
extern "C" __attribute__((weak)) size_t LLVMFuzzerMutate(uint8_t* data, size_t size,
                                                         size_t maxSize);

namespace {

namespace ss = state_sections;

// The tags of version 1, so that a swapped tag is often one the reader knows.
constexpr const char* kTags[] = {"CPU ", "RAM ", "PPU ", "VRAM", "OAM ", "TILE",
                                 "DRAW", "SCR0", "SCR1", "SPRS", "LOOP"};

bool Mending() {
    static const bool on = [] {
        const char* mend = std::getenv("QUILLARO_FUZZ_MEND");
        return !(mend && std::strcmp(mend, "0") == 0);
    }();
    return on;
}

// Mutates bytes in place through libFuzzer's own mutators, up to `room`
// more bytes than they have.
void MutateBytes(std::vector<uint8_t>& bytes, size_t room) {
    const size_t size = bytes.size();
    bytes.resize(size + room + 1);
    const size_t got = LLVMFuzzerMutate(bytes.data(), size, bytes.size());
    bytes.resize(got);
}

void MutateParts(ss::Parts& parts, std::minstd_rand& random) {
    std::vector<ss::Section>& list = parts.sections;
    const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    switch (random() % 16) {
    case 0: // a header field
        switch (random() % 4) {
        case 0: parts.version = static_cast<uint32_t>(random() % 3); break;
        case 1: parts.count = static_cast<uint32_t>(random() % 14); break;
        case 2: parts.reserved ^= 1u << (random() % 32); break;
        default: parts.image ^= 1u << (random() % 32); break;
        }
        return;
    case 1: // a section dropped
        if (!list.empty())
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(pick(list.size())));
        return;
    case 2: // a section twice
        if (!list.empty()) list.push_back(list[pick(list.size())]);
        return;
    case 3: // two sections swapped
        if (list.size() > 1) std::swap(list[pick(list.size())], list[pick(list.size())]);
        return;
    case 4: // a tag changed, to another of version 1 or to any bytes
        if (!list.empty()) {
            ss::Section& s = list[pick(list.size())];
            if (random() % 2)
                s.tag = kTags[pick(std::size(kTags))];
            else
                s.tag[pick(4)] = static_cast<char>(random());
        }
        return;
    case 5: // the packing changed
        if (!list.empty()) list[pick(list.size())].packing = static_cast<uint32_t>(random() % 3);
        return;
    default: // a section's bytes, as the decoder sees them unpacked
        if (!list.empty()) MutateBytes(list[pick(list.size())].bytes, 64);
        return;
    }
}

// A head's stored or unpacked length a little off, after the mending.
void SpoilLength(std::vector<uint8_t>& file, const std::vector<size_t>& heads,
                 std::minstd_rand& random) {
    if (heads.empty()) return;
    const size_t head = heads[random() % heads.size()];
    const size_t field = head + (random() % 2 ? 4 : 8);
    const int32_t delta = static_cast<int32_t>(random() % 17) - 8;
    ss::Set32(file.data() + field, ss::Get32(file.data() + field) + static_cast<uint32_t>(delta));
    ss::MendChecksums(file);
}

} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
    if (!Mending()) return LLVMFuzzerMutate(data, size, maxSize);
    std::minstd_rand random(seed);
    ss::Parts parts;
    std::vector<uint8_t> file;
    if (random() % 8 != 0 && ss::Split(data, size, parts)) {
        MutateParts(parts, random);
        std::vector<size_t> heads;
        file = ss::Join(parts, &heads);
        if (random() % 8 == 0) SpoilLength(file, heads, random);
    } else {
        file.assign(data, data + size);
        MutateBytes(file, 64);
        if (random() % 2) ss::MendChecksums(file);
    }
    if (file.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, file.data(), file.size());
    return file.size();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Checked against the cartridge the file names, so that the sections
    // are reached; the other cartridge's refusal is one flipped bit away.
    const uint32_t image = size >= 20 ? ss::Get32(data + 16) : 0;
    static MachineState state, again;
    std::string why;
    const StateError error = SaveState_Decode(data, size, image, state, &why);
    if (error == StateError::None) {
        if (!why.empty()) FuzzFault("an accepted state with a reason for its refusal");
        std::vector<uint8_t> written, rewritten;
        SaveState_Encode(state, image, written);
        if (SaveState_Decode(written.data(), written.size(), image, again, &why) !=
            StateError::None)
            FuzzFault(("a state written from an accepted one is refused: " + why).c_str());
        SaveState_Encode(again, image, rewritten);
        if (written != rewritten) FuzzFault("an accepted state does not read back as written");
    } else if (why.empty()) {
        FuzzFault("a refusal that names no check");
    }
    return 0;
}
