// The settings text format on strings alone: no file, no folder, no backend.
#include "settings/ini_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "tests/settings/ini_cases.h"

namespace {

std::string Shown(const std::string& text) {
    return testing::PrintToString(text);
}

TEST(IniText, FindsWhatHandEditedTextsHold) {
    for (const ini_cases::Read& r : ini_cases::Reads())
        EXPECT_EQ(IniText_Find(r.file, r.section, r.key).value_or(""), r.expected) << r.what;
}

// Only the text tells an entry with an empty value from no entry; the file
// layer reads both as "".
TEST(IniText, AnEmptyValueIsFoundAMissingKeyIsNot) {
    struct Row {
        const char* what;
        std::string text;
        std::optional<std::string> found;
    };
    const Row rows[] = {
        {"empty value", "[Video]\nmasks=\n", ""},
        {"blanks only after =", "[Video]\nmasks=  \n", ""},
        {"empty value, last line", "[Video]\nmasks=", ""},
        {"no such key", "[Video]\npalette=lcd\n", std::nullopt},
        {"line without =", "[Video]\nmasks\n", std::nullopt},
        {"commented out", "[Video]\n;masks=on\n", std::nullopt},
        {"before any section", "masks=on\n[Video]\n", std::nullopt},
        {"no such section", "[General]\nmasks=on\n", std::nullopt},
        {"empty text", "", std::nullopt},
    };
    for (const Row& r : rows) {
        const std::optional<std::string_view> found = IniText_Find(r.text, "Video", "masks");
        ASSERT_EQ(found.has_value(), r.found.has_value()) << r.what;
        if (found) {
            EXPECT_EQ(std::string(*found), *r.found) << r.what;
        }
    }
}

TEST(IniText, SetChangesOneLineOrAddsOne) {
    for (const ini_cases::Write& r : ini_cases::Writes()) {
        const std::string after = IniText_Set(r.before, r.section, r.key, r.value);
        EXPECT_EQ(after, r.after) << r.what;
        // Storing the value again changes nothing: the file is then left alone.
        EXPECT_EQ(IniText_Set(after, r.section, r.key, r.value), after) << r.what;
    }
}

// A last line whose text ends in a CR that no LF follows keeps that CR as
// text when a line is added after it.
TEST(IniText, SetAfterALastLineEndingInCR) {
    struct Row {
        const char* what;
        std::string before;
        const char *section, *key;
        std::string after;
    };
    const Row rows[] = {
        {"new key", "[Video]\r\nmasks=on\r", "Video", "doubleb",
         "[Video]\r\nmasks=on\r\r\ndoubleb=1"},
        {"new section", "[Video]\nmasks=on\r", "General", "frameskip",
         "[Video]\nmasks=on\r\r\n[General]\nframeskip=1\n"},
    };
    for (const Row& r : rows) {
        const std::string after = IniText_Set(r.before, r.section, r.key, "1");
        EXPECT_EQ(after, r.after) << r.what;
        EXPECT_EQ(IniText_Find(after, "Video", "masks").value_or("<none>"), "on\r") << r.what;
    }
}

TEST(IniText, StorableRefusesWhatWouldBreakTheLines) {
    for (const ini_cases::Refused& r : ini_cases::RefusedWrites())
        EXPECT_FALSE(IniText_Storable(r.section, r.key, r.value))
            << Shown(r.section) << "/" << Shown(r.key) << "=" << Shown(r.value);

    struct Row {
        const char *section, *key, *value;
    };
    const Row accepted[] = {
        {"General", "lastdir", "/home/user/roms/"},
        {"General", "lastdir", "/a=b;c #d ]["},
        {"Video", "masks", ""},
        {"Video", "masks", "  on  "},
        {"Vi deo", "ma sks", "x"},
        {"", "key", "x"},
    };
    for (const Row& r : accepted)
        EXPECT_TRUE(IniText_Storable(r.section, r.key, r.value))
            << Shown(r.section) << "/" << Shown(r.key) << "=" << Shown(r.value);
}

// Texts pieced together from the characters that matter to the format: a
// value set reads back, no other name's answer changes, and setting it again
// changes nothing. Without a file each round costs microseconds, so many
// more texts are tried than the file test can afford.
TEST(IniText, SetOnAnyTextChangesOnlyItsKey) {
    const auto& sections = ini_cases::kPiecedSections;
    const auto& keys = ini_cases::kPiecedKeys;
    std::mt19937 rng(11);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = ini_cases::PiecedText(rng, /*loneCR=*/true);
        const int ws = static_cast<int>(rng() % 3), wk = static_cast<int>(rng() % 3);
        const std::string value = "v" + std::to_string(round);
        const std::string after = IniText_Set(text, sections[ws], keys[wk], value);
        for (int s = 0; s < 3; ++s) {
            for (int k = 0; k < 3; ++k) {
                const std::optional<std::string_view> was =
                    IniText_Find(text, sections[s], keys[k]);
                const std::optional<std::string_view> now =
                    IniText_Find(after, sections[s], keys[k]);
                if (s == ws && k == wk) {
                    ASSERT_TRUE(now && *now == value)
                        << "text " << Shown(text) << ", set " << sections[ws] << "/" << keys[wk];
                } else {
                    ASSERT_EQ(was, now) << "text " << Shown(text) << ", set " << sections[ws] << "/"
                                        << keys[wk] << ", read " << sections[s] << "/" << keys[k];
                }
            }
        }
        ASSERT_EQ(IniText_Set(after, sections[ws], keys[wk], value), after) << Shown(text);
    }
}

} // namespace
