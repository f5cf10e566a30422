// A state file taken apart into its header fields and sections, and put
// together again with every length and both checksums right: for files
// whose structure is wrong on purpose (the tests) or by mutation (the state
// fuzzer), so that they reach the section decoders instead of stopping at
// a checksum. Knows only the file's framing, not what a section holds.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace state_sections {

inline constexpr size_t kHeaderSize = 32;
inline constexpr size_t kSectionHead = 16;
inline constexpr size_t kTrailerSize = 4;

struct Section {
    std::string tag;            // four characters
    uint32_t packing = 0;       // 0 as is, 1 zlib; others are written as is
    std::vector<uint8_t> bytes; // unpacked
};

struct Parts {
    uint8_t magic[8] = {};
    uint32_t version = 0, image = 0, count = 0, reserved = 0;
    std::vector<Section> sections;
};

inline uint32_t Get32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline void Set32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Splits a file laid out as the writer lays it out, taking the sections as
// they come up to the trailer; false when a length runs past the end or a
// packed section does not unpack (no section is larger than `most`).
inline bool Split(const uint8_t* data, size_t size, Parts& parts, size_t most = 4u << 20) {
    parts = Parts{};
    if (size < kHeaderSize + kTrailerSize) return false;
    std::memcpy(parts.magic, data, 8);
    parts.version = Get32(data + 8);
    parts.image = Get32(data + 16);
    parts.count = Get32(data + 20);
    parts.reserved = Get32(data + 24);
    const size_t body = size - kTrailerSize;
    size_t at = kHeaderSize;
    while (at < body) {
        if (body - at < kSectionHead) return false;
        const uint8_t* head = data + at;
        const uint32_t stored = Get32(head + 4);
        const uint32_t unpacked = Get32(head + 8);
        Section s;
        s.tag.assign(reinterpret_cast<const char*>(head), 4);
        s.packing = Get32(head + 12);
        at += kSectionHead;
        if (stored > body - at || unpacked > most) return false;
        if (s.packing == 1) {
            s.bytes.resize(unpacked);
            uLongf got = unpacked;
            if (uncompress(s.bytes.data(), &got, data + at, stored) != Z_OK || got != unpacked)
                return false;
        } else {
            s.bytes.assign(data + at, data + at + stored);
        }
        at += stored;
        parts.sections.push_back(std::move(s));
    }
    return true;
}

// Sets the header's file length to the file's size and both checksums to
// what the bytes give; a file of a header alone gets its header's checksum.
inline void MendChecksums(std::vector<uint8_t>& file) {
    if (file.size() < kHeaderSize) return;
    Set32(file.data() + 12, static_cast<uint32_t>(file.size()));
    Set32(file.data() + 28, static_cast<uint32_t>(crc32(0L, file.data(), 28)));
    if (file.size() < kHeaderSize + kTrailerSize) return;
    const size_t body = file.size() - kTrailerSize;
    Set32(file.data() + body,
          static_cast<uint32_t>(crc32(0L, file.data(), static_cast<uInt>(body))));
}

// The file of these parts, every length and checksum right. `heads`, when
// given, gets where each section's head starts.
inline std::vector<uint8_t> Join(const Parts& parts, std::vector<size_t>* heads = nullptr) {
    std::vector<uint8_t> file(parts.magic, parts.magic + 8);
    Put32(file, parts.version);
    Put32(file, 0);
    Put32(file, parts.image);
    Put32(file, parts.count);
    Put32(file, parts.reserved);
    Put32(file, 0);
    if (heads) heads->clear();
    for (const Section& s : parts.sections) {
        if (heads) heads->push_back(file.size());
        std::string tag = s.tag;
        tag.resize(4, ' ');
        file.insert(file.end(), tag.begin(), tag.end());
        std::vector<uint8_t> stored;
        if (s.packing == 1) {
            uLongf packed = compressBound(static_cast<uLong>(s.bytes.size()));
            stored.resize(packed);
            compress2(stored.data(), &packed, s.bytes.data(), static_cast<uLong>(s.bytes.size()),
                      1);
            stored.resize(packed);
        } else {
            stored = s.bytes;
        }
        Put32(file, static_cast<uint32_t>(stored.size()));
        Put32(file, static_cast<uint32_t>(s.bytes.size()));
        Put32(file, s.packing);
        file.insert(file.end(), stored.begin(), stored.end());
    }
    Put32(file, 0);
    MendChecksums(file);
    return file;
}

} // namespace state_sections
