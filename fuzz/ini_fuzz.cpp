// Arbitrary text as the settings file. Reading the keys the program uses
// must never end the program (the file is an ordinary readable one), and a
// write must store its value where the next read finds it while every other
// key keeps the value it had.
#include <stdlib.h>
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "harness.h"
#include "platform/headless.h"
#include "settings/ini.h"

namespace {

struct Key {
    const char* section;
    const char* key;
};
// As the program reads them, and a few spellings a hand-edited file may use.
constexpr Key kKeys[] = {
    {"General", "Lastdir"}, {"General", "frameskip"}, {"Video", "palette"},
    {"Video", "doubleb"},   {"Video", "masks"},       {"video", "PALETTE"},
};

// The writes are checked by reading, so durability is not what is tested.
bool WriteWithoutSync(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

HeadlessBackend& Headless() {
    static HeadlessBackend backend;
    return backend;
}

std::string& Folder() {
    static std::string folder;
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Memory-backed where there is such a folder: every input is a file write.
    std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    tmpl += "/quillaro-ini-fuzz-XXXXXX";
    if (!mkdtemp(tmpl.data())) FuzzFault("mkdtemp");
    Folder() = tmpl;
    Headless().folder = Folder();
    Headless().endHook = [] { FuzzFault("a readable settings file ended the program"); };
    SetBackend(&Headless());
    Ini_FileWriter = WriteWithoutSync;
    std::atexit([] { std::filesystem::remove_all(Folder()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Ini_Path();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string before[std::size(kKeys)];
    for (size_t i = 0; i < std::size(kKeys); ++i)
        before[i] = Ini_Read(kKeys[i].section, kKeys[i].key);

    // The last input byte picks the key written, so that replacing, adding
    // to a section and adding a section are all reached.
    const Key& target = kKeys[size ? data[size - 1] % std::size(kKeys) : 0];
    Ini_Write(target.section, target.key, "fuzz value");
    if (Ini_Read(target.section, target.key) != "fuzz value") FuzzFault("written value not read");
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        const bool same =
            std::string_view(kKeys[i].key).size() == std::string_view(target.key).size() &&
            strcasecmp(kKeys[i].key, target.key) == 0 &&
            strcasecmp(kKeys[i].section, target.section) == 0;
        if (!same && Ini_Read(kKeys[i].section, kKeys[i].key) != before[i])
            FuzzFault("a write changed another key");
    }
    if (!Headless().messages.empty()) FuzzFault("a message was shown");
    return 0;
}
