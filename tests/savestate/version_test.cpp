// A later format version built here alone, as a later release would: the
// shipped sections with one field added to the loop's section in version
// 2. The pinned files of version 1 load through it with the new field at
// its default and everything else as version 1 reads it; its own files
// hold the field and are refused by the shipped reader as newer.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/time/savestate.h"
#include "frontend/time/savestate_format.h"
#include "tests/savestate/state_sections.h"

namespace {

namespace sf = state_format;
namespace ss = state_sections;

struct StateV2 : MachineState {
    int16_t LoopLaps = 0;
};

struct LoopV2 : sf::LoopSection {
    template <class V, class S> static void Fields(V& v, S& s) {
        sf::LoopSection::Fields(v, s);
        v.Field("LoopLaps", s.LoopLaps, sf::kNoGlobal,
                {.check = sf::Range(0, 99), .since = 2, .byDefault = 7});
    }
};

using Version2 =
    sf::Format<StateV2, 2, sf::CpuSection, sf::RamSection, sf::PpuSection, sf::VramSection,
               sf::OamSection, sf::TileSection, sf::DrawSection, sf::Screen0Section,
               sf::Screen1Section, sf::SpriteScreenSection, LoopV2>;

std::vector<uint8_t> ReadPinned(const std::string& file) {
    std::ifstream in(std::string(QUILLARO_STATE_DATA) + "/" + file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

uint32_t ImageOf(const std::vector<uint8_t>& file) {
    return ss::Get32(file.data() + 16);
}

class LaterVersion : public ::testing::TestWithParam<const char*> {};

TEST_P(LaterVersion, LoadsThePinnedVersion1FileWithTheNewFieldAtItsDefault) {
    const std::vector<uint8_t> pinned = ReadPinned(GetParam());
    ASSERT_GT(pinned.size(), 36u);
    MachineState v1;
    StateV2 v2;
    v2.LoopLaps = -1;
    std::string why;
    ASSERT_EQ(SaveState_Decode(pinned.data(), pinned.size(), ImageOf(pinned), v1, &why),
              StateError::None)
        << why;
    ASSERT_EQ(sf::Decode<Version2>(pinned.data(), pinned.size(), ImageOf(pinned), v2, &why),
              StateError::None)
        << why;
    EXPECT_EQ(v2.LoopLaps, 7);
    // Every other field as version 1 reads it.
    std::vector<uint8_t> a, b;
    SaveState_Encode(v1, 0, a);
    SaveState_Encode(v2, 0, b);
    EXPECT_TRUE(a == b) << "version 2 reads another machine from " << GetParam();

    // And the shipped writer gives back the file's own sections, byte for
    // byte unpacked (the packed bytes are zlib's to choose).
    std::vector<uint8_t> again;
    SaveState_Encode(v1, ImageOf(pinned), again);
    ss::Parts was, is;
    ASSERT_TRUE(ss::Split(pinned.data(), pinned.size(), was));
    ASSERT_TRUE(ss::Split(again.data(), again.size(), is));
    ASSERT_EQ(was.sections.size(), is.sections.size());
    for (size_t i = 0; i < was.sections.size(); ++i) {
        EXPECT_EQ(was.sections[i].tag, is.sections[i].tag);
        EXPECT_EQ(was.sections[i].packing, is.sections[i].packing) << was.sections[i].tag;
        EXPECT_TRUE(was.sections[i].bytes == is.sections[i].bytes) << was.sections[i].tag;
    }
    EXPECT_EQ(was.version, 1u);
    EXPECT_EQ(was.count, is.count);
}

INSTANTIATE_TEST_SUITE_P(PinnedVersion1, LaterVersion,
                         ::testing::Values("demo-v1.state", "sprites-v1.state", "mapper3-v1.state",
                                           "joypad-v1.state"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             const std::string name = info.param;
                             return name.substr(0, name.find('-'));
                         });

class Version2Files : public ::testing::Test {
  protected:
    void SetUp() override {
        pinned = ReadPinned("demo-v1.state");
        std::string why;
        ASSERT_EQ(sf::Decode<Version2>(pinned.data(), pinned.size(), ImageOf(pinned), state, &why),
                  StateError::None)
            << why;
    }
    std::vector<uint8_t> pinned;
    StateV2 state;
};

TEST_F(Version2Files, HoldTheNewFieldAndAreNewerForTheShippedReader) {
    state.LoopLaps = 42;
    std::vector<uint8_t> file;
    sf::Encode<Version2>(state, ImageOf(pinned), file);
    ss::Parts parts;
    ASSERT_TRUE(ss::Split(file.data(), file.size(), parts));
    EXPECT_EQ(parts.version, 2u);
    EXPECT_EQ(parts.sections.back().bytes.size(), 10u); // 8 of version 1, and the new field

    StateV2 back;
    std::string why;
    ASSERT_EQ(sf::Decode<Version2>(file.data(), file.size(), ImageOf(file), back, &why),
              StateError::None)
        << why;
    EXPECT_EQ(back.LoopLaps, 42);

    MachineState shipped;
    EXPECT_EQ(SaveState_Decode(file.data(), file.size(), ImageOf(file), shipped, &why),
              StateError::Newer);
    EXPECT_EQ(kStateFormatVersion, 1u);
}

// Each version's sections hold what that version defines, no more and no
// less, and the new field's check is its own.
TEST_F(Version2Files, EachVersionHoldsItsOwnFields) {
    std::vector<uint8_t> file;
    sf::Encode<Version2>(state, ImageOf(pinned), file);
    ss::Parts parts;
    ASSERT_TRUE(ss::Split(file.data(), file.size(), parts));
    struct Case {
        const char* what;
        uint32_t version;
        int loopBytes; // the loop section's length: 8 in version 1, 10 in version 2
        int16_t laps;
        const char* why;
    };
    const Case cases[] = {
        {"version 2 without the new field", 2, 8, 0, "section LOOP: it ends inside a field"},
        {"version 1 with it", 1, 10, 0,
         "section LOOP: 10 bytes unpacked, more than the 8 it can hold"},
        {"the new field out of its range", 2, 10, 100,
         "section LOOP: the check \"LoopLaps in 0 to 99\" fails"},
    };
    for (const Case& c : cases) {
        ss::Parts spoilt = parts;
        spoilt.version = c.version;
        std::vector<uint8_t>& loop = spoilt.sections.back().bytes;
        loop.resize(static_cast<size_t>(c.loopBytes));
        if (c.loopBytes == 10) {
            loop[8] = static_cast<uint8_t>(c.laps);
            loop[9] = static_cast<uint8_t>(c.laps >> 8);
        }
        const std::vector<uint8_t> bytes = ss::Join(spoilt);
        StateV2 out;
        std::string why;
        EXPECT_EQ(sf::Decode<Version2>(bytes.data(), bytes.size(), ImageOf(bytes), out, &why),
                  StateError::Corrupt)
            << c.what;
        EXPECT_EQ(why, c.why) << c.what;
    }
}

} // namespace
