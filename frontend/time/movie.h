// Input movies: the buttons of joypad 1 on every frame of a run, from a
// known start, with checkpoints that say where a replay went wrong.
//
// The file is text, one line per frame, so that two recordings can be read
// and compared with diff. Version 1:
//
//   quillaro-movie 1
//   program 1.0.8                 the version that wrote it
//   cartridge DEMO.NES            the cartridge's file name, for people
//   cartridge-crc 1A2B3C4D        CRC-32 of the placed image (ROM_PlacedChecksum)
//   start power-on                or "start state": the machine as a game ran
//   frames 125                    frame lines below
//   rerecords 0                   states loaded (and rewinds) while recording
//   state UUxTVA0KGgoB...         the start: a state file (frontend/time/savestate.h)
//   state ...                       in base64, 76 characters a line
//   input
//   ........                      frame 0: A B Select Start Up Down Left Right,
//   A.....L.                        held as A B s S U D L R, else '.'
//   ...
//   check 60 89ABCDEF             after frame line 60: the machine's checksum
//   ...
//   check 125 01234567            after the last frame line
//   end
//
// A checkpoint follows every 60th frame line and the last one (after none
// for an empty movie). Its checksum is SaveState_MachineChecksum of the machine
// at that point between frames: everything the game can see, not the
// pictures, so a replay is checked whatever the display options.
//
// Every movie written by a version loads in every later version.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t kMovieFormatVersion = 1;
inline constexpr int kMovieCheckpointFrames = 60;
// No run comes near it; a longer frame count is damage.
inline constexpr int64_t kMovieMaxFrames = int64_t{1} << 31;

struct MovieCheckpoint {
    int64_t frame = 0;
    uint32_t checksum = 0;
    bool operator==(const MovieCheckpoint&) const = default;
};

struct Movie {
    std::string program;
    std::string cartridge;
    uint32_t cartridgeChecksum = 0;
    bool fromPowerOn = true;          // else from a running machine
    std::vector<uint8_t> startState;  // a state file
    uint32_t rerecords = 0;
    std::vector<uint8_t> input;       // one Pad_Buttons value per frame
    std::vector<MovieCheckpoint> checkpoints; // by frame
    bool operator==(const Movie&) const = default;
};

// True for the frames that carry a checkpoint in a movie of `length` frames.
bool Movie_IsCheckpoint(int64_t frame, int64_t length);

void Movie_Write(const Movie& movie, std::string& text);

enum class MovieError {
    None,
    NotAMovie,      // the first line is not a movie's
    Newer,          // a format version after this one
    Truncated,      // ends before its "end" line
    Damaged,        // a line that is not right (the line number is given)
    OtherCartridge, // recorded with another cartridge image
};
// Reads and checks the whole text into `movie`, and its start state against
// the cartridge whose image has that CRC-32. Nothing but `movie` and `line`
// is written; `line` is the first line found wrong (1 for the first).
MovieError Movie_Read(const std::string& text, uint32_t imageChecksum, Movie& movie,
                      int& line);
// The reason as a message says it, such as "the file is damaged (line 73)".
std::string Movie_ErrorText(MovieError error, int line);

// Writes the movie to `path` as state files are written: a failure leaves
// an earlier file whole. False with the reason in `error`.
bool Movie_WriteFile(const std::string& path, const Movie& movie, std::string& error);
// Reads and checks a movie file for the cartridge whose image has that
// CRC-32. False with the reason in `error`, as a message says it ("no such
// file", "the file is damaged (line 73)").
bool Movie_ReadFile(const std::string& path, uint32_t imageChecksum, Movie& movie,
                    std::string& error);

// The buttons of a frame line, "A.....L." for 0x41.
std::string Movie_ButtonsText(uint8_t buttons);
