// State files whose checksums and lengths are right but whose structure is
// not: sections twice or missing, runs past the screen, lengths past the
// file, claims larger than a section can hold. Each is refused, and the
// refusal names the part of the file and the check that failed. Several of
// these read or write out of bounds when their check slips, which only the
// sanitizer build sees: what matters there is that the path is run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/time/savestate.h"
#include "frontend/time/statecommands.h"
#include "tests/common/process.h"
#include "tests/common/scratch_folder.h"
#include "tests/savestate/largest_allocation.h"
#include "tests/savestate/state_sections.h"

namespace {

namespace ss = state_sections;

// A file that cannot be opened gives an empty vector; Split then refuses it as too short, and the
// calling test's ASSERT reports it.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<uint8_t> Pinned() {
    return ReadBytes(std::string(QUILLARO_STATE_DATA) + "/demo-v1.state");
}

// Decoded against the cartridge the file names, so that no cartridge is
// needed to reach the sections.
StateError Decode(const std::vector<uint8_t>& file, std::string& why, MachineState& state) {
    // Bytes 16 to 19 of the header name the cartridge; handing them back as the cartridge in place
    // makes that comparison succeed. A file under 20 bytes has no such field and gets 0.
    const uint32_t image = file.size() >= 20 ? ss::Get32(file.data() + 16) : 0;
    return SaveState_Decode(file.data(), file.size(), image, state, &why);
}

// The reference points into parts.sections and holds until that vector is changed. A missing tag
// throws, which googletest reports as a failure of the running test.
ss::Section& Find(ss::Parts& parts, const std::string& tag) {
    for (ss::Section& s : parts.sections)
        if (s.tag == tag) return s;
    throw std::runtime_error("no section " + tag);
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    ss::Set32(bytes.data() + at, v);
}

struct Spoilt {
    const char* what;
    std::vector<uint8_t> (*make)(const ss::Parts& good);
    StateError error;
    const char* why; // a part of the refusal's text
};
void PrintTo(const Spoilt& c, std::ostream* os) {
    *os << c.what;
}

// parts is a copy, so the good ones stay whole. Join works out lengths and checksums after the
// change, which leaves the change itself as the only thing wrong.
std::vector<uint8_t> JoinWith(ss::Parts parts, void (*change)(ss::Parts&)) {
    change(parts);
    return ss::Join(parts);
}

// The expected texts rest on the pinned file: its 11 sections, their order (RAM second, OAM fifth,
// SCR1 ninth, LOOP last) and their sizes. Another pinned file needs these numbers looked at again.
const Spoilt kSpoilt[] = {
    {"a run that goes one pixel past 256 x 240",
     [](const ss::Parts& good) {
         // A screen section is four bytes and then runs of eight, a pixel value and a length, so
         // its last four bytes are the last run's length.
         return JoinWith(good, [](ss::Parts& p) {
             std::vector<uint8_t>& b = Find(p, "SCR0").bytes;
             // The last run one pixel longer.
             PutU32(b, b.size() - 4, ss::Get32(b.data() + b.size() - 4) + 1);
         });
     },
     StateError::Corrupt, "section SCR0: the check \"runs within the screen\" fails"},
    {"a run of 4 G pixels after the screen is full",
     [](const ss::Parts& good) {
         return JoinWith(good, [](ss::Parts& p) {
             // One more run, with a length of 0xFFFFFFFF. Added in 32 bits to a full screen of N
             // pixels, it would wrap round to N - 1 and seem to fit.
             std::vector<uint8_t>& b = Find(p, "SCR1").bytes;
             for (uint32_t v : {0x00FFFFFFu, 0xFFFFFFFFu})
                 ss::Put32(b, v);
         });
     },
     StateError::Corrupt, "section SCR1: the check \"runs within the screen\" fails"},
    {"runs that stop short of the screen's end",
     [](const ss::Parts& good) {
         return JoinWith(good, [](ss::Parts& p) {
             std::vector<uint8_t>& b = Find(p, "SPRS").bytes;
             PutU32(b, b.size() - 4, ss::Get32(b.data() + b.size() - 4) - 1);
         });
     },
     StateError::Corrupt, "section SPRS: the check \"runs that fill the screen\" fails"},
    {"a run of no pixels",
     [](const ss::Parts& good) {
         return JoinWith(good, [](ss::Parts& p) {
             std::vector<uint8_t>& b = Find(p, "SCR0").bytes;
             // Eight zero bytes after the first four make a run of length 0 ahead of the others.
             // The pixels still add up to a full screen, so only the check for empty runs can
             // refuse it.
             b.insert(b.begin() + 4, 8, 0);
         });
     },
     StateError::Corrupt, "section SCR0: the check \"a run of no pixels\" fails"},
    {"a 32-byte file whose header says 32",
     [](const ss::Parts& good) {
         std::vector<uint8_t> file = ss::Join(good);
         // Cut to the header alone, with length and header checksum set to match, so that the
         // refusal comes from the size and not from a checksum.
         file.resize(ss::kHeaderSize);
         PutU32(file, 12, 32);
         PutU32(file, 28, static_cast<uint32_t>(crc32(0L, file.data(), 28)));
         return file;
     },
     StateError::Corrupt, "header: a file length of 32 bytes, outside what a state can be"},
    {"a last section that claims 8 bytes more than the file holds",
     [](const ss::Parts& good) {
         std::vector<size_t> heads;
         std::vector<uint8_t> file = ss::Join(good, &heads);
         const size_t last = heads.back();
         // Both lengths go up together, since they are the same for a section stored as is. LOOP's
         // 8 bytes become a claim of 16, with only the 4-byte trailer behind them.
         for (size_t field : {size_t{4}, size_t{8}}) // stored and unpacked, as is
             PutU32(file, last + field, ss::Get32(file.data() + last + field) + 8);
         ss::MendChecksums(file);
         return file;
     },
     StateError::Corrupt, "section LOOP: 16 bytes stored, past the file's end"},
    {"the CPU section twice and no loop section",
     [](const ss::Parts& good) {
         // The copy brings CPU's tag with it and the count stays 11, so the repeat is what shows.
         return JoinWith(good, [](ss::Parts& p) { Find(p, "LOOP") = Find(p, "CPU "); });
     },
     StateError::Corrupt, "section CPU: a second time"},
    {"a section missing, the count saying so",
     [](const ss::Parts& good) {
         return JoinWith(good, [](ss::Parts& p) {
             p.sections.pop_back();
             p.count = static_cast<uint32_t>(p.sections.size());
         });
     },
     StateError::Corrupt, "header: a section count of 10"},
    {"a section missing, the count as before",
     [](const ss::Parts& good) {
         // The count still says 11, so the reader looks for an eleventh head and finds only the
         // trailer.
         return JoinWith(good, [](ss::Parts& p) { p.sections.pop_back(); });
     },
     StateError::Corrupt, "section 11: the file ends inside its head"},
    {"a section more after the last",
     [](const ss::Parts& good) {
         return JoinWith(good, [](ss::Parts& p) { p.sections.push_back(p.sections[0]); });
     },
     StateError::Corrupt, "52 bytes after the last section"},
    {"a tag no version knows",
     [](const ss::Parts& good) {
         return JoinWith(good, [](ss::Parts& p) { Find(p, "OAM ").tag = "OAM\x01"; });
     },
     StateError::Corrupt, "section 5: an unknown tag \"OAM?\""},
    {"a packing no version knows",
     [](const ss::Parts& good) {
         return JoinWith(good, [](ss::Parts& p) { Find(p, "OAM ").packing = 2; });
     },
     StateError::Corrupt, "section OAM: an unknown packing 2"},
    {"memory one byte short",
     [](const ss::Parts& good) {
         // 65535 bytes are under the section's limit of 65536, so it is the decoding of the field
         // that runs out.
         return JoinWith(good, [](ss::Parts& p) { Find(p, "RAM ").bytes.pop_back(); });
     },
     StateError::Corrupt, "section RAM: it ends inside a field"},
    {"a byte left over after the loop's fields",
     [](const ss::Parts& good) {
         return JoinWith(good, [](ss::Parts& p) { Find(p, "LOOP").bytes.push_back(0); });
     },
     StateError::Corrupt, "section LOOP: 9 bytes unpacked, more than the 8 it can hold"},
    {"half a run after the last",
     [](const ss::Parts& good) {
         return JoinWith(good, [](ss::Parts& p) { ss::Put32(Find(p, "SCR0").bytes, 0); });
     },
     StateError::Corrupt, "section SCR0: it ends inside a field"},
    {"a program counter past $FFFF",
     [](const ss::Parts& good) {
         // The program counter is stored in four bytes at offset 8, so the file can hold 0x10000,
         // the first value past $FFFF.
         return JoinWith(good, [](ss::Parts& p) { PutU32(Find(p, "CPU ").bytes, 8, 0x10000); });
     },
     StateError::Corrupt, "section CPU: the check \"PC in 0 to $FFFF\" fails"},
    {"memory claiming 64 MiB unpacked",
     [](const ss::Parts& good) {
         std::vector<size_t> heads;
         std::vector<uint8_t> file = ss::Join(good, &heads);
         // Only the claimed size changes, to 64 x 1048576 = 67108864; the stored bytes stay as
         // they were.
         PutU32(file, heads[1] + 8, 64u << 20);
         ss::MendChecksums(file);
         return file;
     },
     StateError::Corrupt, "section RAM: 67108864 bytes unpacked, more than the 65536 it can hold"},
    {"the 2x screen claiming one byte more than a run per pixel",
     [](const ss::Parts& good) {
         std::vector<size_t> heads;
         std::vector<uint8_t> file = ss::Join(good, &heads);
         // 4 + 8 x 512 x 480 = 1966084 is the most a 2x screen can need, with a run for each
         // pixel; the claim is one byte over.
         PutU32(file, heads[8] + 8, 4 + 8 * 512 * 480 + 1);
         ss::MendChecksums(file);
         return file;
     },
     StateError::Corrupt, "section SCR1: 1966085 bytes unpacked, more than the 1966084"},
};

class StateStructure : public ::testing::TestWithParam<Spoilt> {};

TEST_P(StateStructure, IsRefusedNamingTheCheck) {
    const std::vector<uint8_t> pinned = Pinned();
    ss::Parts good;
    ASSERT_TRUE(ss::Split(pinned.data(), pinned.size(), good));
    ASSERT_EQ(good.sections.size(), 11u);
    const std::vector<uint8_t> file = GetParam().make(good);

    MachineState state;
    std::string why;
    // Tracking starts only after file and state are built, so that their memory is not counted.
    LargestAllocation largest;
    const StateError error = Decode(file, why, state);
    // Read at once, since the checks below may allocate for their messages.
    const size_t largestBytes = largest.Bytes();
    EXPECT_EQ(error, GetParam().error) << why;
    EXPECT_NE(why.find(GetParam().why), std::string::npos) << why;
    // Nothing larger than the 2x screen's runs (two megabytes) is ever
    // allocated, whatever a section claims.
    EXPECT_LE(largestBytes, size_t{4 + 8 * 512 * 480}) << why;
}

INSTANTIATE_TEST_SUITE_P(RightChecksums, StateStructure, ::testing::ValuesIn(kSpoilt),
                         [](const ::testing::TestParamInfo<Spoilt>& info) {
                             // googletest takes only letters, digits and underscores in this name,
                             // so "a run of no pixels" becomes "arunofnopixels". Two entries must
                             // still differ once the rest is stripped.
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// The reader takes what the writer could have written otherwise: sections
// in any order, each as is or packed.
TEST(StateStructureAccepted, SectionsInAnyOrderAndAnyPacking) {
    const std::vector<uint8_t> pinned = Pinned();
    ss::Parts parts;
    ASSERT_TRUE(ss::Split(pinned.data(), pinned.size(), parts));
    MachineState original, reordered;
    std::string why;
    ASSERT_EQ(Decode(pinned, why, original), StateError::None) << why;
    std::reverse(parts.sections.begin(), parts.sections.end());
    // 1 - packing turns 0 into 1 and 1 into 0. The bytes are held unpacked, so only the form Join
    // writes changes.
    for (ss::Section& s : parts.sections)
        s.packing = 1 - s.packing;
    ASSERT_EQ(Decode(ss::Join(parts), why, reordered), StateError::None) << why;
    std::vector<uint8_t> a, b;
    // Encoding both with the same image number makes the results comparable byte for byte,
    // whatever order the sections were read in.
    SaveState_Encode(original, 0, a);
    SaveState_Encode(reordered, 0, b);
    EXPECT_TRUE(a == b) << "the reordered file holds another machine";
}

// What a refusal says where someone reads it: the runner's message and
// standard error name the cause.
class StateRefusalText : public ::testing::Test {
  protected:
    ScratchFolder dir{"refusal"};
    // Gives back the runner's output after checking for exit status 2. EXPECT is needed here, as
    // ASSERT works only in functions that return void.
    std::string Run(const std::string& state) {
        const ProcessResult run = RunProcess(
            ShellQuoted(QUILLARO_RUN) + " --frames 5 --load-state " + ShellQuoted(state) + " " +
            ShellQuoted(std::string(QUILLARO_ROM_DIR) + "/demo.nes"));
        EXPECT_EQ(run.status, 2) << run.output;
        return run.output;
    }
};

// Opening a pipe for reading waits for a writer, and /dev/zero never ends, so a reader that did
// not look at the file's kind first could hang here. The folder itself is the third case. The
// runner's whole output is compared, so an extra line fails too.
TEST_F(StateRefusalText, NotARegularFile) {
    const std::string pipe = dir.Path() + "/pipe.state";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string zero = dir.Path() + "/zero.state";
    std::filesystem::create_symlink("/dev/zero", zero);
    for (const std::string& path : {pipe, zero, dir.Path()}) {
        EXPECT_EQ(Run(path),
                  "quillaro-run: " + path + ": the state was not loaded: not a regular file\n");
        MachineState state;
        StateError refusal = StateError::None;
        std::string error;
        EXPECT_EQ(SaveState_ReadFile(path, state, refusal, error), StateRead::Unreadable) << path;
        EXPECT_EQ(error, "not a regular file") << path;
    }
}

TEST_F(StateRefusalText, DamageNamesTheSectionAndTheCheck) {
    const std::vector<uint8_t> pinned = Pinned();
    ss::Parts parts;
    ASSERT_TRUE(ss::Split(pinned.data(), pinned.size(), parts));
    PutU32(Find(parts, "CPU ").bytes, 8, 0x12345);
    const std::vector<uint8_t> file = ss::Join(parts);
    const std::string path = dir.Path() + "/damaged.state";
    // The unnamed stream is closed at the end of this statement, so the file is written out before
    // the runner opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    EXPECT_EQ(Run(path),
              "quillaro-run: " + path +
                  ": the state was not loaded: the file is damaged (section CPU: the check "
                  "\"PC in 0 to $FFFF\" fails)\n");
}

} // namespace
