/*
 * Turns the outcome of a run into pass or fail verdicts, one-line failure messages and the JSON
 * report. A check starts out not compared; Report_Compare reads the screen or memory as it is at
 * that moment and stores the finding in the verdict, which Report_Passed, Report_Failure and
 * Report_Json then read. Comparing must therefore come first, while the machine still stands at
 * the frame to be judged. Report_Json also reads the screens, memory and cartridge checksum
 * directly for its own CRCs.
 */
#include "tools/report.h"

#include <cstdio>
#include <filesystem>

#include "cartridge/mapping.h"
#include "platform/hex.h"
#include "platform/system.h"
#include "ppu/screen.h"

const char* Report_EndingName(RunEnding ending) {
    switch (ending) {
    case RunEnding::Frames: return "frames";
    case RunEnding::Until: return "until";
    case RunEnding::TestResult: return "test_result";
    case RunEnding::FrameLimit: return "frame_limit";
    case RunEnding::Message: return "message";
    case RunEnding::NotLoaded: return "not_loaded";
    case RunEnding::StateRefused: return "state_refused";
    case RunEnding::MovieRefused: return "movie_refused";
    case RunEnding::Desync: return "desync";
    }
    // Reached only by a value that is none of the enumerators.
    return "frames";
}

// Covers the endings the run loop itself reports. Message, NotLoaded, the two refusals and Desync
// have no counterpart in RunResult::End, so the caller sets those directly.
RunEnding Report_Ending(RunResult::End end) {
    switch (end) {
    case RunResult::End::Frames: return RunEnding::Frames;
    case RunResult::End::Until: return RunEnding::Until;
    case RunResult::End::TestResult: return RunEnding::TestResult;
    case RunResult::End::Limit: return RunEnding::FrameLimit;
    }
    return RunEnding::Frames;
}

void Report_Compare(PictureVerdict& picture, const Surface& screen) {
    picture.compared = true;
    picture.difference = Check_ComparePicture(screen, picture.expected);
    picture.expectedCrc =
        Check_PictureCrc(picture.expected.pixels.data(), picture.expected.pixels.size());
    // The cast comes before the multiplication, so the pixel count is computed as size_t rather
    // than int.
    picture.foundCrc = Check_PictureCrc(screen.Pixels(), static_cast<size_t>(screen.Width()) *
                                                             static_cast<size_t>(screen.Height()));
}

void Report_Compare(MemoryVerdict& memory) {
    memory.compared = true;
    memory.found = Check_Read(memory.check.address, memory.check.bytes.size());
}

bool Report_Passed(const PictureVerdict& picture) {
    // The difference starts at 0 pixels, so without the compared flag a check that never ran would
    // count as passed.
    return picture.compared && picture.difference.pixels == 0;
}

bool Report_Passed(const MemoryVerdict& memory) {
    // Vector equality covers the length as well as each byte.
    return memory.compared && memory.found == memory.check.bytes;
}

// Meaningful only after a comparison that found a difference; before that the box, position and
// colours are just their zero defaults.
std::string Report_Failure(const PictureVerdict& p) {
    const PictureDifference& d = p.difference;
    char text[320];
    std::snprintf(text, sizeof text,
                  "%lld of %lld pixels differ, within x %d to %d, y %d to %d; the first at x %d, "
                  "y %d: expected %s, found %s",
                  static_cast<long long>(d.pixels),
                  static_cast<long long>(p.expected.pixels.size()), d.left, d.right, d.top,
                  d.bottom, d.firstX, d.firstY, Check_Colour(d.expected).c_str(),
                  Check_Colour(d.found).c_str());
    // The file name is joined on outside the fixed buffer, so a long path cannot cut the message
    // short.
    return std::string(p.option) + " " + p.file + ": " + text;
}

std::string Report_Failure(const MemoryVerdict& m) {
    // Parsed addresses end at $FFFF, so the text is five characters, such as $6000, plus the
    // terminator.
    char address[8];
    std::snprintf(address, sizeof address, "$%04X", static_cast<unsigned>(m.check.address));
    return std::string("--expect ") + m.check.text + ": at " + address + " expected " +
           Check_HexBytes(m.check.bytes) + ", found " + Check_HexBytes(m.found);
}

namespace {

std::string Crc(uint32_t crc) {
    return Hex_Fixed(crc, 8);
}

const char* Verdict(bool compared, bool passed) {
    return !compared ? "not_run" : passed ? "pass" : "fail";
}

} // namespace

// The options, pictures and memory pointers must be set; they are followed without a test. Keys
// appear in the order of the calls, and each Open needs its Close.
std::string Report_Json(const ReportInput& in) {
    const RunOptions& o = *in.options;
    const RunResult& r = in.result;
    // A refused state or movie still counts as loaded: the cartridge itself was accepted.
    const bool loaded = in.ending != RunEnding::NotLoaded;
    JsonText j;
    j.Open();
    j.Integer("version", kReportVersion);
    j.String("program", kVersionLine);

    j.Open("cartridge");
    j.String("file", o.cartridge);
    j.String("name", std::filesystem::path(o.cartridge).filename().string());
    if (loaded)
        j.String("crc32", Crc(ROM_PlacedChecksum));
    else
        j.Null("crc32");
    j.Bool("loaded", loaded);
    j.Close();

    j.String("ended", Report_EndingName(in.ending));
    if (in.ending == RunEnding::Message || in.ending == RunEnding::NotLoaded) {
        j.Open("message");
        j.String("caption", in.messageCaption);
        j.String("text", in.messageText);
        j.Close();
    } else {
        j.Null("message");
    }
    if (in.ending == RunEnding::StateRefused)
        j.String("state_error", in.stateError);
    else
        j.Null("state_error");
    // The movie's reason travels in stateError too; the ending decides which of the two keys
    // receives it.
    if (in.ending == RunEnding::MovieRefused)
        j.String("movie_error", in.stateError);
    else
        j.Null("movie_error");
    // Negative means no desync; frame 0 is a valid place for one.
    if (r.desyncFrame >= 0)
        j.Integer("desync_frame", r.desyncFrame);
    else
        j.Null("desync_frame");
    j.Integer("exit_status", in.exitStatus);
    j.Integer("frames", r.frames);
    j.Integer("frame_limit", o.frames);
    j.Number("seconds", r.seconds, 6);
    // 600 frames in 0.5 seconds give 1200.0. A run of no measured time gives 0.0, since dividing
    // by zero would yield a value JSON cannot express.
    j.Number("fps", r.seconds > 0 ? static_cast<double>(r.frames) / r.seconds : 0.0, 1);

    if (o.haveUntil) {
        j.Open("until");
        j.String("condition", o.until.text);
        // Taken from how the run ended; the condition is not evaluated again here.
        j.Bool("held", in.ending == RunEnding::Until);
        j.Close();
    } else {
        j.Null("until");
    }

    j.OpenArray("checks");
    for (const PictureVerdict& p : *in.pictures) {
        j.Open();
        j.String("kind", "picture");
        j.String("screen", p.screen);
        j.String("file", p.file);
        j.String("verdict", Verdict(p.compared, Report_Passed(p)));
        if (p.compared) {
            j.String("expected", Crc(p.expectedCrc));
            j.String("found", Crc(p.foundCrc));
        } else {
            // expectedCrc is filled only by Report_Compare, so for a check that did not run it is
            // worked out here from the picture already read.
            j.String("expected", Crc(Check_PictureCrc(p.expected.pixels.data(),
                                                      p.expected.pixels.size())));
            j.Null("found");
        }
        const PictureDifference& d = p.difference;
        // Also 0 for a check that did not run; the verdict "not_run" tells that apart from a
        // match.
        j.Integer("differing_pixels", d.pixels);
        if (p.compared && d.pixels > 0) {
            j.Open("box");
            // The edges are inclusive: a single differing pixel at x 12, y 30 gives left and right
            // 12, top and bottom 30.
            j.Integer("left", d.left).Integer("top", d.top);
            j.Integer("right", d.right).Integer("bottom", d.bottom);
            j.Close();
            j.Open("first");
            j.Integer("x", d.firstX).Integer("y", d.firstY);
            j.String("expected", Check_Colour(d.expected));
            j.String("found", Check_Colour(d.found));
            j.Close();
        } else {
            j.Null("box");
            j.Null("first");
        }
        j.Close();
    }
    for (const MemoryVerdict& m : *in.memory) {
        j.Open();
        j.String("kind", "memory");
        j.String("address", Hex_Fixed(static_cast<uint32_t>(m.check.address), 4));
        j.String("verdict", Verdict(m.compared, Report_Passed(m)));
        j.String("expected", Check_HexBytes(m.check.bytes));
        if (m.compared)
            j.String("found", Check_HexBytes(m.found));
        else
            j.Null("found");
        j.Close();
    }
    j.CloseArray();

    if (o.testRom) {
        j.Open("test_rom");
        // The result is given only if the run ended on it, while the status is given whenever one
        // was written. A cartridge still at $80 when the frames run out has a null result, verdict
        // "none" and status 128.
        const bool came = in.ending == RunEnding::TestResult;
        if (came) {
            j.Integer("result", r.testStatus);
            j.String("verdict", r.testStatus == 0 ? "pass" : "fail");
        } else {
            j.Null("result");
            j.String("verdict", "none");
        }
        j.Bool("marked", r.testMarked);
        if (r.testStatusWritten)
            j.Integer("status", r.testStatus);
        else
            j.Null("status");
        j.String("text", r.testText);
        j.Integer("resets", r.testResets);
        j.Close();
    } else {
        j.Null("test_rom");
    }

    // These describe the screens and memory at the time of this call and are written for every
    // ending, even when no cartridge was loaded.
    j.Open("crc32");
    j.String("shown", Crc(Check_PictureCrc(Pant[0].Pixels(), static_cast<size_t>(Pant[0].Width()) *
                                                                 Pant[0].Height())));
    j.String("hidden", Crc(Check_PictureCrc(Pant[1].Pixels(), static_cast<size_t>(Pant[1].Width()) *
                                                                  Pant[1].Height())));
    j.String("memory", Crc(Check_MemoryCrc()));
    j.Close();
    // Closes the outermost object, opened before the version.
    j.Close();
    return j.Text();
}
