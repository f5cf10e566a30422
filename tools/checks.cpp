/*
 * Parses the memory checks and conditions given as options, tests them against the emulated
 * machine, compares or checksums pictures, and builds JSON text. The parsers return false with a
 * message in `error`, and they refuse an address that NES_Peek cannot read, so that a check does
 * not disturb the run it observes. Check_Read and Check_Holds later look at the machine as it is
 * at the moment of the call. JsonText appends to one string while two parallel stacks remember
 * which objects and arrays are open, so each opening call needs its matching close, innermost
 * first.
 */
#include "tools/checks.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

#include "ppu/io.h"

namespace {

// Gives -1 for anything but a hex digit, which callers must test before using the value.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One to maxDigits hex digits after an optional '$'.
bool ParseHex(const std::string& text, int maxDigits, uint32_t& value) {
    // A lone "$" or an empty text leaves no digits and is refused below. The callers allow at most
    // four digits, so the sum cannot overflow. "$3F" gives 3 * 16 + 15 = 63.
    size_t at = !text.empty() && text[0] == '$' ? 1 : 0;
    if (text.size() == at || text.size() - at > static_cast<size_t>(maxDigits)) return false;
    value = 0;
    for (; at < text.size(); ++at) {
        const int d = HexDigit(text[at]);
        // `value` may already hold the digits before the bad one, so callers use it only after a
        // true result.
        if (d < 0) return false;
        value = value * 16 + static_cast<uint32_t>(d);
    }
    return true;
}

std::string Address(uint32_t address) {
    char text[8];
    std::snprintf(text, sizeof text, "$%04X", address);
    return text;
}

// Every address from `address` on for `count` bytes can be read without
// changing the machine; else the reason, naming the first that cannot.
bool Readable(const std::string& option, const std::string& given, uint32_t address,
              size_t count, std::string& error) {
    // Needs a count of at least 1, since 0 at address 0 would wrap round. Two bytes at $FFFF give
    // 0xFFFF + 2 - 1 = 0x10000 and are refused, while one byte there passes.
    if (address + count - 1 > 0xFFFF) {
        error = option + " " + given + ": runs past $FFFF";
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        uint8_t unused = 0;
        if (!NES_Peek(static_cast<int32_t>(address + i), unused)) {
            error = option + " " + given + ": reading " + Address(static_cast<uint32_t>(address + i)) +
                    " would change the machine (a register with side effects)";
            return false;
        }
    }
    return true;
}

} // namespace

// "0300=48454C4C4F" becomes address 0x0300 and five bytes, covering $0300 to $0304. The bytes are
// stored before the range is tested, so after a failure `check` may be partly changed and must not
// be used.
bool Check_ParseMemory(const std::string& text, MemoryCheck& check, std::string& error) {
    const size_t eq = text.find('=');
    uint32_t address = 0;
    if (eq == std::string::npos || !ParseHex(text.substr(0, eq), 4, address)) {
        error = "--expect needs ADDR=BYTES in hex (--expect 0300=48454C4C4F), got \"" + text + "\"";
        return false;
    }
    const std::string bytes = text.substr(eq + 1);
    if (bytes.empty() || bytes.size() % 2 != 0) {
        error = "--expect " + text + ": BYTES needs two hex digits for each byte";
        return false;
    }
    // Drops what an earlier parse into the same object left, as the loop only appends.
    check.bytes.clear();
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const int high = HexDigit(bytes[i]), low = HexDigit(bytes[i + 1]);
        if (high < 0 || low < 0) {
            error = "--expect " + text + ": BYTES needs two hex digits for each byte";
            return false;
        }
        check.bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    if (!Readable("--expect", text, address, check.bytes.size(), error)) return false;
    check.text = text;
    check.address = static_cast<int32_t>(address);
    return true;
}

bool Check_ParseCondition(const std::string& text, Condition& condition, std::string& error) {
    const std::string form =
        "--until needs ADDR=BYTE, ADDR!=BYTE, ADDR&MASK=BYTE or ADDR&MASK!=BYTE in hex, got \"" +
        text + "\"";
    const size_t eq = text.find('=');
    if (eq == std::string::npos) {
        error = form;
        return false;
    }
    // The '=' found is also the second half of "!=", so the character before it decides the form.
    // In "0300!=A5" it stands at index 5 with '!' at 4, and the left side is cut to "0300". A text
    // that starts with '=' has nothing before it and fails later on its empty address.
    const bool equal = !(eq > 0 && text[eq - 1] == '!');
    std::string left = text.substr(0, equal ? eq : eq - 1);
    // Without "&MASK" the mask stays 0xFF and the whole byte is compared.
    uint32_t mask = 0xFF, value = 0, address = 0;
    if (const size_t amp = left.find('&'); amp != std::string::npos) {
        if (!ParseHex(left.substr(amp + 1), 2, mask)) {
            error = form;
            return false;
        }
        // Cuts the mask off, so that only the address is left to parse.
        left.resize(amp);
    }
    if (!ParseHex(left, 4, address) || !ParseHex(text.substr(eq + 1), 2, value)) {
        error = form;
        return false;
    }
    // Check_Holds masks the byte read but not the value. With "0300&0F=80" the masked byte is at
    // most 0x0F and could never equal 0x80, so a wait on it would not end.
    if (equal && (value & ~mask) != 0) {
        error = "--until " + text + ": BYTE has bits outside MASK, so it can never hold";
        return false;
    }
    if (!Readable("--until", text, address, 1, error)) return false;
    // `condition` is written only once everything has passed; a failed parse leaves it as it was.
    condition.text = text;
    condition.address = static_cast<int32_t>(address);
    condition.mask = static_cast<uint8_t>(mask);
    condition.value = static_cast<uint8_t>(value);
    condition.equal = equal;
    return true;
}

std::vector<uint8_t> Check_Read(int32_t address, size_t count) {
    std::vector<uint8_t> bytes(count, 0);
    // The result of NES_Peek is not looked at here; the zero fill gives each byte a defined value
    // beforehand.
    for (size_t i = 0; i < count; ++i)
        NES_Peek(address + static_cast<int32_t>(i), bytes[i]);
    return bytes;
}

bool Check_Holds(const Condition& c) {
    uint8_t byte = 0;
    NES_Peek(c.address, byte);
    // The outer comparison turns the result round for the "!=" form. With mask 0x80 and value
    // 0x80, a byte of 0x8F masks to 0x80, which holds for "=" and not for "!=".
    return ((byte & c.mask) == c.value) == c.equal;
}

// Walks the area of `expected` only and does not compare the sizes, so a larger screen can still
// show no difference.
PictureDifference Check_ComparePicture(const Surface& screen, const PngImage& expected) {
    PictureDifference d;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const uint32_t want = expected.pixels[static_cast<size_t>(y) * expected.width + x];
            const uint32_t got = screen.Pixel(x, y);
            if (want == got) continue;
            // The first difference sets all four edges of the enclosing box; later ones only widen
            // it.
            if (d.pixels++ == 0) {
                d.left = d.right = d.firstX = x;
                d.top = d.bottom = d.firstY = y;
                d.expected = want;
                d.found = got;
            }
            d.left = std::min(d.left, x);
            d.right = std::max(d.right, x);
            // Rows are visited downwards, so the current row is the lowest so far and `top` never
            // needs an update.
            d.bottom = y;
        }
    }
    return d;
}

// The result has the size of `expected`, with differing pixels in pure red and the others faded.
std::vector<uint32_t> Check_DiffPicture(const Surface& screen, const PngImage& expected) {
    std::vector<uint32_t> out(expected.pixels.size());
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const size_t i = static_cast<size_t>(y) * expected.width + x;
            const uint32_t c = expected.pixels[i];
            if (c != screen.Pixel(x, y)) {
                out[i] = RGB(255, 0, 0);
                continue;
            }
            // A quarter of the colour over white: the picture stays readable
            // and no faded pixel is as strong as the red marks.
            const auto fade = [](uint32_t channel) { return 191 + channel / 4; };
            // Each faded channel lies between 191 (from 0) and 191 + 63 = 254 (from 255).
            out[i] = RGB(fade(c & 0xFF), fade((c >> 8) & 0xFF), fade((c >> 16) & 0xFF));
        }
    }
    return out;
}

// The checksum covers three bytes a pixel, red, green, blue, and leaves out the top byte of the
// packed value. It does not depend on the byte order of the host.
uint32_t Check_PictureCrc(const uint32_t* pixels, size_t count) {
    uLong crc = crc32(0L, Z_NULL, 0);
    unsigned char row[3 * 512];
    // Feeds at most 512 pixels at a time through the fixed buffer. The CRC carries on from batch
    // to batch, so the batch size does not affect the result.
    for (size_t i = 0; i < count;) {
        size_t n = 0;
        for (; n < sizeof row / 3 && i < count; ++n, ++i) {
            row[3 * n] = static_cast<unsigned char>(pixels[i]);
            row[3 * n + 1] = static_cast<unsigned char>(pixels[i] >> 8);
            row[3 * n + 2] = static_cast<unsigned char>(pixels[i] >> 16);
        }
        crc = crc32(crc, row, static_cast<uInt>(3 * n));
    }
    return static_cast<uint32_t>(crc);
}

uint32_t Check_MemoryCrc() {
    const std::vector<uint8_t> bytes = Check_Read(0, 0x10000);
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes.data(), 0x10000));
}

std::string Check_Colour(uint32_t packed) {
    char text[8];
    // Red is the lowest byte of a packed colour but comes first in the text: 0x0000FF gives
    // "FF0000".
    std::snprintf(text, sizeof text, "%02X%02X%02X", packed & 0xFF, (packed >> 8) & 0xFF,
                  (packed >> 16) & 0xFF);
    return text;
}

std::string Check_HexBytes(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// ---- JSON -----------------------------------------------------------------------

namespace {

// The length of the well-formed UTF-8 sequence at s[i], or 0.
size_t Utf8Length(const std::string& s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    uint32_t min = 0, code = 0;
    // Leads C0 and C1 could only begin overlong forms, and those above F4 only codes past 10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, min = 0x80, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, min = 0x800, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, min = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > s.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    // Catches what the lead byte alone cannot: E0 80 80 decodes to 0, below the 0x800 that three
    // bytes must reach. Surrogates are refused as well.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

} // namespace

std::string Check_JsonString(const std::string& value) {
    std::string out = "\"";
    for (size_t i = 0; i < value.size();) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        char escaped[8];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
            out += escaped;
        } else if (c >= 0x80) {
            // A well-formed sequence is copied whole, and `i` moves past it here because
            // `continue` skips the increment below.
            if (const size_t n = Utf8Length(value, i); n > 0) {
                out.append(value, i, n);
                i += n;
                continue;
            }
            std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    return out + "\"";
}

// Runs before each value and each opening brace. It writes the comma after an earlier sibling,
// then a new line with two blanks for each open level. At the outermost level it writes nothing,
// and inside an array a key is ignored.
void JsonText::Key(const char* key) {
    if (!first_.empty()) {
        if (!first_.back()) text_ += ',';
        first_.back() = false;
        text_ += '\n';
        text_.append(2 * first_.size(), ' ');
        if (key && !array_.back()) text_ += Check_JsonString(key) + ": ";
    }
}

JsonText& JsonText::OpenWith(const char* key, char brace, bool array) {
    // Must come before the pushes: the brace is an item of the enclosing level and takes its comma
    // and indentation from there.
    Key(key);
    text_ += brace;
    first_.push_back(true);
    array_.push_back(array);
    return *this;
}

JsonText& JsonText::CloseWith(char brace) {
    // Something must be open, as back() on an empty stack is undefined.
    const bool empty = first_.back();
    first_.pop_back();
    array_.pop_back();
    // An empty object or array closes on the same line, as {} or []. Otherwise the level is
    // already popped, so the closing brace lines up with the line that opened it.
    if (!empty) {
        text_ += '\n';
        text_.append(2 * first_.size(), ' ');
    }
    text_ += brace;
    return *this;
}

JsonText& JsonText::Open(const char* key) { return OpenWith(key, '{', false); }
JsonText& JsonText::Close() { return CloseWith('}'); }
JsonText& JsonText::OpenArray(const char* key) { return OpenWith(key, '[', true); }
JsonText& JsonText::CloseArray() { return CloseWith(']'); }

JsonText& JsonText::String(const char* key, const std::string& value) {
    Key(key);
    text_ += Check_JsonString(value);
    return *this;
}

JsonText& JsonText::Integer(const char* key, int64_t value) {
    Key(key);
    text_ += std::to_string(value);
    return *this;
}

JsonText& JsonText::Number(const char* key, double value, int decimals) {
    Key(key);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    text_ += text;
    return *this;
}

JsonText& JsonText::Bool(const char* key, bool value) {
    Key(key);
    text_ += value ? "true" : "false";
    return *this;
}

JsonText& JsonText::Null(const char* key) {
    Key(key);
    text_ += "null";
    return *this;
}
