/*
 * Turns a movie into lines of text and back: a header, the start state in base64, one line of
 * buttons per frame, and checksums at the checkpoints between them. Movie_Write emits the lines in
 * one fixed order, and Movie_Read accepts that order alone, in a single pass forward. Movie_Read
 * matches the frame and checkpoint lines against the count in the header, and decodes the start
 * state after the text has proved whole. The two file functions add disk access around this pair
 * and turn an error code into words.
 */
#include "frontend/time/movie.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <memory>

#include "frontend/input/joypad_buttons.h"
#include "frontend/time/savestate.h"
#include "frontend/time/statecommands.h"
#include "platform/file.h"
#include "platform/hex.h"

namespace {

constexpr char kFirstWord[] = "quillaro-movie";
constexpr size_t kStateLine = 76;

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and cuts them into four 6-bit letters, with '=' where a byte is
// missing. The two bytes 4D 61 give v = 4D6100, values 19, 22 and 4, so "TWE=".
void Base64(const std::vector<uint8_t>& bytes, std::string& out) {
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t v = uint32_t{bytes[i]} << 16;
        if (n > 1) v |= uint32_t{bytes[i + 1]} << 8;
        if (n > 2) v |= bytes[i + 2];
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += n > 1 ? kBase64[(v >> 6) & 63] : '=';
        out += n > 2 ? kBase64[v & 63] : '=';
    }
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool Unbase64(const std::string& text, std::vector<uint8_t>& bytes) {
    if (text.size() % 4 != 0) return false;
    bytes.clear();
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int pad = 0;
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            int d;
            // Padding counts in the last two places of the last group alone. Elsewhere '=' falls
            // through to Base64Value, which gives -1, and the text is refused.
            if (c == '=' && last && k >= 2) {
                d = 0;
                ++pad;
            } else {
                if (pad > 0) return false; // data after padding
                d = Base64Value(c);
                if (d < 0) return false;
            }
            v = v << 6 | static_cast<uint32_t>(d);
        }
        bytes.push_back(static_cast<uint8_t>(v >> 16));
        // One '=' leaves two bytes in the group and two leave one: "TWE=" gives back 4D 61.
        if (pad < 2) bytes.push_back(static_cast<uint8_t>(v >> 8));
        if (pad < 1) bytes.push_back(static_cast<uint8_t>(v));
    }
    return true;
}

// Takes the whole text or nothing: "12x", an empty text, a leading zero as in "007" and a value
// too large for T all fail, while "0" passes. The empty() test must stand before text[0] is looked
// at.
template <typename T> bool Number(const std::string& text, T& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last && !text.empty() && text[0] != '+' &&
           (text.size() == 1 || text[0] != '0');
}

// Exactly eight digits, capitals only. The loop is needed because from_chars would also take lower
// case; eight digits always fit in 32 bits.
bool Hex(const std::string& text, uint32_t& value) {
    if (text.size() != 8) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + 8, value, 16);
    return ec == std::errc() && end == text.data() + 8;
}

// The reverse of Movie_ButtonsText: place number `bit` may hold that button's own letter or a dot,
// so a right letter in the wrong place is refused. `buttons` may be half filled on failure.
bool Buttons(const std::string& text, uint8_t& buttons) {
    if (text.size() != 8) return false;
    buttons = 0;
    for (int bit = 0; bit < kJoypadButtons; ++bit) {
        if (text[bit] == kJoypadButtonList[bit].letter) {
            buttons |= static_cast<uint8_t>(1u << bit);
        } else if (text[bit] != '.') {
            return false;
        }
    }
    return true;
}

// Lines of the text; a last line without its newline is a line cut short.
class Lines {
  public:
    // Keeps a reference, so the text must outlive this object.
    explicit Lines(const std::string& text) : text_(text) {}
    // False at the end of the text; `complete` false for a last line with no
    // newline.
    bool Next(std::string& line, bool& complete) {
        if (at_ >= text_.size()) return false;
        const size_t nl = text_.find('\n', at_);
        complete = nl != std::string::npos;
        const size_t end = complete ? nl : text_.size();
        line.assign(text_, at_, end - at_);
        at_ = complete ? nl + 1 : text_.size();
        ++number_;
        return true;
    }
    // Number of the line last handed out, counted from 1; 0 before the first. Reaching the end of
    // the text does not change it.
    int Number() const { return number_; }

  private:
    const std::string& text_;
    size_t at_ = 0;
    int number_ = 0;
};

} // namespace

// `frame` counts frames already played. With K for kMovieCheckpointFrames, a movie of 2K + 5
// frames has checkpoints at K, 2K and 2K + 5. Frame 0 is one only when the movie is empty.
bool Movie_IsCheckpoint(int64_t frame, int64_t length) {
    return frame == length || (frame > 0 && frame % kMovieCheckpointFrames == 0 && frame < length);
}

std::string Movie_ButtonsText(uint8_t buttons) {
    std::string text(8, '.');
    for (int bit = 0; bit < kJoypadButtons; ++bit)
        if (buttons & (1u << bit)) text[bit] = kJoypadButtonList[bit].letter;
    return text;
}

void Movie_Write(const Movie& m, std::string& text) {
    text.clear();
    // Nine characters a frame are eight places and a newline; base64 makes four letters of three
    // bytes. This is an estimate to spare reallocations, not a limit.
    text.reserve(m.input.size() * 9 + m.startState.size() * 4 / 3 + 1024);
    text += std::string(kFirstWord) + " " + std::to_string(kMovieFormatVersion) + "\n";
    text += "program " + m.program + "\n";
    text += "cartridge " + m.cartridge + "\n";
    text += "cartridge-crc " + Hex_Fixed(m.cartridgeChecksum, 8) + "\n";
    text += std::string("start ") + (m.fromPowerOn ? "power-on" : "state") + "\n";
    text += "frames " + std::to_string(m.input.size()) + "\n";
    text += "rerecords " + std::to_string(m.rerecords) + "\n";
    std::string state;
    Base64(m.startState, state);
    for (size_t i = 0; i < state.size(); i += kStateLine)
        text += "state " + state.substr(i, kStateLine) + "\n";
    text += "input\n";
    const int64_t length = static_cast<int64_t>(m.input.size());
    size_t next = 0;
    // Walks the checkpoints once, so they must be sorted by frame. One whose frame never comes up
    // would hold back all those after it.
    auto checks = [&](int64_t frame) {
        while (next < m.checkpoints.size() && m.checkpoints[next].frame == frame) {
            text += "check " + std::to_string(frame) + " " +
                    Hex_Fixed(m.checkpoints[next].checksum, 8) + "\n";
            ++next;
        }
    };
    for (int64_t f = 0; f < length; ++f) {
        text += Movie_ButtonsText(m.input[static_cast<size_t>(f)]);
        text += '\n';
        checks(f + 1);
    }
    // The loop above never runs for an empty movie, yet Movie_Read wants a checkpoint at frame 0
    // before "end".
    if (length == 0) checks(0);
    text += "end\n";
}

MovieError Movie_Read(const std::string& text, uint32_t imageChecksum, Movie& m, int& lineNo) {
    m = Movie{};
    lineNo = 0;
    Lines lines(text);
    std::string line;
    bool complete = false;
    auto damaged = [&] {
        lineNo = lines.Number();
        return MovieError::Damaged;
    };

    // The first line: a file cut inside it is still told by what there is.
    if (!lines.Next(line, complete)) return MovieError::Truncated;
    const std::string first = std::string(kFirstWord) + " ";
    if (line.compare(0, first.size(), first) != 0) {
        // "quillaro-mo" with no newline may be the start of a movie and counts as cut short; the
        // same text with a newline is some other file.
        if (!complete && first.compare(0, line.size(), line) == 0) return MovieError::Truncated;
        return MovieError::NotAMovie;
    }
    uint32_t version = 0;
    if (!Number(line.substr(first.size()), version) || version == 0) return damaged();
    // Told before any further line is read, so that a later format's different lines are not
    // reported as damage.
    if (version > kMovieFormatVersion) return MovieError::Newer;
    if (!complete) return MovieError::Truncated;

    // The header, in its order.
    int64_t frames = -1;
    std::string state;
    const char* const keys[] = {"program", "cartridge", "cartridge-crc", "start", "frames",
                                "rerecords"};
    for (const char* key : keys) {
        if (!lines.Next(line, complete) || !complete) return MovieError::Truncated;
        // The blank belongs to the key: without it "cartridge" would also match a "cartridge-crc"
        // line.
        const std::string k = std::string(key) + " ";
        if (line.compare(0, k.size(), k) != 0) return damaged();
        const std::string value = line.substr(k.size());
        bool ok = true;
        if (k == "program ") {
            m.program = value;
        } else if (k == "cartridge ") {
            m.cartridge = value;
        } else if (k == "cartridge-crc ") {
            ok = Hex(value, m.cartridgeChecksum);
        } else if (k == "start ") {
            ok = value == "power-on" || value == "state";
            m.fromPowerOn = value == "power-on";
        } else if (k == "frames ") {
            ok = Number(value, frames) && frames >= 0 && frames <= kMovieMaxFrames;
        } else {
            ok = Number(value, m.rerecords);
        }
        if (!ok) return damaged();
    }
    int stateLine = 0;
    for (;;) {
        if (!lines.Next(line, complete) || !complete) return MovieError::Truncated;
        if (line == "input") break;
        if (line.compare(0, 6, "state ") != 0 || line.size() == 6) return damaged();
        // The base64 is decoded after the last line has been read, when the line counter has moved
        // on, so the place to blame is kept here.
        if (stateLine == 0) stateLine = lines.Number();
        state += line.substr(6);
    }
    // A state is required even when the movie starts from power-on.
    if (stateLine == 0) return damaged();

    // The frames, with a checkpoint where one is due and only there.
    m.input.reserve(static_cast<size_t>(std::min<int64_t>(frames, 1 << 24)));
    bool ended = false;
    while (lines.Next(line, complete)) {
        if (!complete) return MovieError::Truncated;
        if (ended) return damaged(); // text after the end
        const int64_t done = static_cast<int64_t>(m.input.size());
        if (line == "end") {
            if (done < frames) return damaged();
            // The last checkpoint has no frame line after it to reveal that it is missing, so
            // "end" checks for it. An empty movie needs its check at 0 here too.
            if (m.checkpoints.empty() || m.checkpoints.back().frame != frames) return damaged();
            ended = true;
            continue;
        }
        if (line.compare(0, 6, "check ") == 0) {
            const size_t blank = line.find(' ', 6);
            MovieCheckpoint c;
            if (blank == std::string::npos || !Number(line.substr(6, blank - 6), c.frame) ||
                !Hex(line.substr(blank + 1), c.checksum))
                return damaged();
            // A check line must name the number of frames read so far, stand where
            // Movie_IsCheckpoint wants one, and not repeat the one before it.
            const bool due = Movie_IsCheckpoint(done, frames);
            const bool already = !m.checkpoints.empty() && m.checkpoints.back().frame == done;
            if (c.frame != done || !due || already) return damaged();
            m.checkpoints.push_back(c);
            continue;
        }
        uint8_t buttons = 0;
        if (!Buttons(line, buttons) || done >= frames) return damaged();
        // The checkpoint due before this frame is missing.
        if (done > 0 && Movie_IsCheckpoint(done, frames) &&
            (m.checkpoints.empty() || m.checkpoints.back().frame != done))
            return damaged();
        m.input.push_back(buttons);
    }
    if (!ended) return MovieError::Truncated;

    // The start, last: a movie of another cartridge is told as that, not as
    // a state refused.
    if (m.cartridgeChecksum != imageChecksum) return MovieError::OtherCartridge;
    if (!Unbase64(state, m.startState)) {
        lineNo = stateLine;
        return MovieError::Damaged;
    }
    // Decoded just to learn whether the state would be accepted, then dropped; the movie keeps the
    // packed bytes. It is on the heap because a MachineState is large for the stack.
    auto check = std::make_unique<MachineState>();
    const StateError refusal =
        SaveState_Decode(m.startState.data(), m.startState.size(), imageChecksum, *check);
    // The state carries a cartridge checksum of its own, which can differ even when the movie's
    // header matches.
    if (refusal == StateError::OtherCartridge) return MovieError::OtherCartridge;
    if (refusal != StateError::None) {
        lineNo = stateLine;
        return MovieError::Damaged;
    }
    return MovieError::None;
}

// `line` matters for Damaged alone; Movie_Read leaves it 0 for the other errors.
std::string Movie_ErrorText(MovieError error, int line) {
    switch (error) {
    case MovieError::None: return "";
    case MovieError::NotAMovie: return "the file is not a Quillaro movie";
    case MovieError::Newer: return "the file was written by a newer version of Quillaro";
    case MovieError::Truncated: return "the file is incomplete (it was cut short)";
    case MovieError::Damaged:
        return "the file is damaged (line " + std::to_string(line) + ")";
    case MovieError::OtherCartridge: return "it was recorded with another cartridge";
    }
    return "";
}

bool Movie_WriteFile(const std::string& path, const Movie& movie, std::string& error) {
    std::string text;
    Movie_Write(movie, text);
    return SaveState_WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()), error);
}

bool Movie_ReadFile(const std::string& path, uint32_t imageChecksum, Movie& movie,
                    std::string& error) {
    if (File_Kind(path) == FileKind::Missing) {
        error = "no such file";
        return false;
    }
    RawFile file;
    if (!file.Open(path)) {
        error = std::strerror(errno);
        return false;
    }
    // Checked before the text is allocated: more than 256 MB is refused as not a movie without
    // being read.
    const int64_t length = file.Length();
    // Ten hours of frames and a state come to about 4 MB.
    if (length > (int64_t{256} << 20)) {
        error = Movie_ErrorText(MovieError::NotAMovie, 0);
        return false;
    }
    std::string text(static_cast<size_t>(length), '\0');
    // Fewer bytes than the length just measured means a read error or a file that shrank
    // meanwhile; parsing the rest as zero bytes would blame the wrong thing.
    if (file.Read(0, reinterpret_cast<uint8_t*>(text.data()), length) != length) {
        error = "it changed or could not be read to its end";
        return false;
    }
    int line = 0;
    const MovieError refusal = Movie_Read(text, imageChecksum, movie, line);
    if (refusal == MovieError::None) return true;
    error = Movie_ErrorText(refusal, line);
    return false;
}
