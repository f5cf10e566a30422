// What quillaro-run holds a run against: bytes of the processor's address
// space (--expect, --until), a picture (--expect-png), the test cartridges'
// result bytes at $6000 (--test-rom), and the JSON report of it all. The
// machine is only read, through NES_Peek, so a checked run is the same run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/png.h"
#include "platform/surface.h"

// --expect ADDR=BYTES: the bytes from ADDR, as the processor reads them.
struct MemoryCheck {
    std::string text; // as given
    int32_t address = 0;
    std::vector<uint8_t> bytes;
};

// --until ADDR=BYTE, ADDR!=BYTE, ADDR&MASK=BYTE or ADDR&MASK!=BYTE.
struct Condition {
    std::string text; // as given
    int32_t address = 0;
    uint8_t mask = 0xFF;
    uint8_t value = 0;
    bool equal = true;
};

// Hex with an optional '$'. False with a one-line reason for a malformed
// text, an address past $FFFF, or an address whose reading would change the
// machine ($2002, $2004, $2007 and their repeats, $4016).
bool Check_ParseMemory(const std::string& text, MemoryCheck& check, std::string& error);
bool Check_ParseCondition(const std::string& text, Condition& condition, std::string& error);

// The bytes as NES_Peek reads them; only for addresses that parsed.
std::vector<uint8_t> Check_Read(int32_t address, size_t count);
bool Check_Holds(const Condition& condition);

// Where a screen and an expected picture of its size differ.
struct PictureDifference {
    int64_t pixels = 0; // how many differ
    // The smallest box holding them, edges included; the first in reading
    // order with both colours. Meaningful when pixels > 0.
    int left = 0, top = 0, right = 0, bottom = 0;
    int firstX = 0, firstY = 0;
    uint32_t expected = 0, found = 0;
};
PictureDifference Check_ComparePicture(const Surface& screen, const PngImage& expected);
// The expected picture faded towards white, with every differing pixel red.
std::vector<uint32_t> Check_DiffPicture(const Surface& screen, const PngImage& expected);

// CRC-32 (as zlib and PNG compute it) of pixels as 3 bytes each, red,
// green, blue, row by row: the bytes of an 8-bit RGB picture.
uint32_t Check_PictureCrc(const uint32_t* pixels, size_t count);
// CRC-32 of the 65,536 bytes $0000-$FFFF as Check_Read reads them, with 0 for
// each address whose reading would change the machine.
uint32_t Check_MemoryCrc();

// "RRGGBB" of a packed colour; bytes as two hex digits each, no separator.
std::string Check_Colour(uint32_t packed);
std::string Check_HexBytes(const std::vector<uint8_t>& bytes);

// ---- The report ---------------------------------------------------------------

// A JSON text built in order: objects, arrays, and values with their keys
// (a key is ignored inside an array). Strings are escaped; bytes that are
// not UTF-8 are written as the characters U+0080 to U+00FF.
class JsonText {
  public:
    JsonText& Open(const char* key = nullptr);  // {
    JsonText& Close();                          // }
    JsonText& OpenArray(const char* key);       // [
    JsonText& CloseArray();                     // ]
    JsonText& String(const char* key, const std::string& value);
    JsonText& Integer(const char* key, int64_t value);
    JsonText& Number(const char* key, double value, int decimals);
    JsonText& Bool(const char* key, bool value);
    JsonText& Null(const char* key);
    // The text, with a line end after the last brace.
    std::string Text() const { return text_ + "\n"; }

  private:
    void Key(const char* key);
    JsonText& OpenWith(const char* key, char brace, bool array);
    JsonText& CloseWith(char brace);
    std::string text_;
    std::vector<bool> first_; // per open level: nothing written in it yet
    std::vector<bool> array_;
};

std::string Check_JsonString(const std::string& value); // quoted and escaped
