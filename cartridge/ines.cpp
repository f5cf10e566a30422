// The iNES reader. The decoding works on bytes (ROM_ParseImage on a file held
// in memory); ROM_ReadImage only fetches through the file layer the parts a
// call needs, so that a click in the browser reads the header and the title
// trailer, never the data.
#include "cartridge/ines.h"

#include <algorithm>
#include <climits>
#include <string_view>

#include "platform/file.h"

std::string ROM_Folder;
std::string ROM_FileName;
ROMHeader ROM_Header;
int32_t ROM_DataLength = 0;
int32_t ROM_ImageBytes = 0;
std::string ROM_Title;
std::vector<uint8_t> ROM_Image;
int16_t ROM_Valid = 0;
uint8_t ROM_MirrorV = 0, ROM_Battery = 0, ROM_Trainer = 0, ROM_FourScreen = 0;
int16_t ROM_Mapper = 0;
std::string ROM_OpenPath;

namespace {

constexpr int kHeaderBytes = 16;
constexpr int kTitleBytes = 128;

// Title bytes are Latin-1: each byte is the character of the same code.
std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Spaces (0x20 only) trimmed first, then cut before the first 0, LF or CR;
// 255 becomes a space. Spaces in front of a cut point therefore stay.
std::string CleanTitle(std::string_view raw) {
    while (!raw.empty() && raw.front() == ' ')
        raw.remove_prefix(1);
    while (!raw.empty() && raw.back() == ' ')
        raw.remove_suffix(1);
    std::string out;
    for (unsigned char c : raw) {
        if (c == 0 || c == 10 || c == 13) break;
        out += static_cast<char>(c == 255 ? ' ' : c);
    }
    return out;
}

// Where the parts of a file lie, from its header and its length.
struct Layout {
    int64_t dataLength = 0; // the file's length - 16
    int32_t imageBytes = 0; // what the header announces
    bool hasTrailer = false;
};

Layout Locate(const uint8_t (&header)[kHeaderBytes], int64_t length) {
    Layout l;
    l.dataLength = length - kHeaderBytes;
    l.imageBytes = (header[5] + 2 * header[4]) * 8 * 1024;
    l.hasTrailer = l.dataLength == int64_t{l.imageBytes} + kTitleBytes;
    return l;
}

// Sets the fields from what was read: the header (zeros past a shorter
// file), the trailer (empty without one) and, when the data was asked for,
// the image, already sized by the header.
bool Decode(const uint8_t (&header)[kHeaderBytes], const Layout& layout,
            std::string_view rawTitle, std::vector<uint8_t>* image) {
    ROM_Header.ID.assign(reinterpret_cast<const char*>(header), 3);
    ROM_Header.EOFMark = header[3];
    ROM_Header.PRGCount = header[4];
    ROM_Header.CHRCount = header[5];
    ROM_Header.Flags6 = header[6];
    ROM_Header.Flags7 = header[7];
    ROM_Header.Reserved.assign(reinterpret_cast<const char*>(header + 8), 8);
    // Only a file of over 2 GB could leave the 32-bit range; it saturates.
    ROM_DataLength =
        static_cast<int32_t>(std::clamp<int64_t>(layout.dataLength, INT32_MIN, INT32_MAX));
    ROM_ImageBytes = layout.imageBytes;
    ROM_Title = layout.hasTrailer ? Latin1ToUtf8(rawTitle) : std::string(" --- ");
    if (image) ROM_Image = std::move(*image);

    if (ROM_Header.ID != "NES" || ROM_Header.EOFMark != 26) {
        ROM_Valid = 0;
        return false;
    }
    ROM_Valid = -1;
    ROM_Title = layout.hasTrailer ? Latin1ToUtf8(CleanTitle(rawTitle)) : std::string("---");

    const uint8_t flags6 = ROM_Header.Flags6;
    const uint8_t flags7 = ROM_Header.Flags7;
    ROM_MirrorV = flags6 & 1;
    ROM_Battery = (flags6 & 2) / 2;
    ROM_Trainer = (flags6 & 4) / 4;
    ROM_FourScreen = (flags6 & 8) / 8;
    ROM_Mapper = static_cast<int16_t>((flags6 & 0xF0) / 16);
    // With a high nibble in byte 7 the whole of byte 6 is added, low flag bits
    // included: 0x40 with 0x01 gives 65, not 64 + 0.
    if (flags7 >= 16) ROM_Mapper = static_cast<int16_t>((flags7 & 0xF0) + flags6);
    return true;
}

} // namespace

bool ROM_ParseImage(std::span<const uint8_t> file, bool loadData) {
    const int64_t length = static_cast<int64_t>(file.size());
    uint8_t header[kHeaderBytes] = {}; // a shorter file reads as zeros
    std::copy_n(file.begin(), std::min<size_t>(file.size(), kHeaderBytes), header);
    const Layout layout = Locate(header, length);

    std::string_view rawTitle;
    if (layout.hasTrailer)
        rawTitle = {reinterpret_cast<const char*>(file.data()) + file.size() - kTitleBytes,
                    kTitleBytes};
    if (!loadData) return Decode(header, layout, rawTitle, nullptr);

    std::vector<uint8_t> image(static_cast<size_t>(layout.imageBytes), 0);
    if (length > kHeaderBytes)
        std::copy_n(file.begin() + kHeaderBytes,
                    std::min<size_t>(file.size() - kHeaderBytes, image.size()), image.begin());
    return Decode(header, layout, rawTitle, &image);
}

bool ROM_ReadImage(bool loadData) {
    RawFile file;
    if (!file.Open(ROM_OpenPath.empty() ? ROM_Folder + ROM_FileName : ROM_OpenPath)) return false;
    const int64_t length = file.Length();
    if (length < 0) return false;

    // Everything is read before any field changes, so that a failed read
    // leaves the previous file's fields exactly as they were.
    uint8_t header[kHeaderBytes] = {}; // a shorter file reads as zeros
    if (file.Read(0, header, kHeaderBytes) < 0) return false;
    const Layout layout = Locate(header, length);

    char trailer[kTitleBytes] = {};
    if (layout.hasTrailer && file.Read(length - kTitleBytes, trailer, kTitleBytes) < 0)
        return false;
    const std::string_view rawTitle(trailer, layout.hasTrailer ? kTitleBytes : 0);

    std::vector<uint8_t> image;
    if (loadData) {
        // One read into a buffer sized beforehand; bytes past a short file stay 0.
        image.assign(static_cast<size_t>(layout.imageBytes), 0);
        if (file.Read(kHeaderBytes, image.data(), layout.imageBytes) < 0) return false;
    }
    file.Close();
    return Decode(header, layout, rawTitle, loadData ? &image : nullptr);
}
