// Cartridge files that the load command and the browser must survive with a
// clear message, or load in the documented way, and never lose the cartridge
// that is already in place.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "session_fixture.h"

namespace {

enum class Kind { Bytes, Directory, Unreadable, Missing, Pipe, LinkLoop, LinkTo };

Bytes With(Bytes b, size_t at, uint8_t value) {
    b[at] = value;
    return b;
}

struct Rejected {
    const char* what;
    Kind kind;
    Bytes bytes;
    const char* caption;          // "Sorry" (cannot be read) or "Not yet..." (mapper)
    const char* target = nullptr; // LinkTo: what the link names
};

TEST_F(Session, RejectedFilesLeaveTheCartridgeInPlace) {
    const Rejected rows[] = {
        {"0 bytes", Kind::Bytes, {}, "Sorry"},
        {"15 bytes of text", Kind::Bytes, Bytes(15, 'x'), "Sorry"},
        {"3 bytes of signature", Kind::Bytes, {'N', 'E', 'S'}, "Sorry"},
        {"signature in lower case", Kind::Bytes, With(Image(1, 1), 0, 'n'), "Sorry"},
        {"no end-of-file mark", Kind::Bytes, With(Image(1, 1), 3, 0x1B), "Sorry"},
        {"a directory named *.nes", Kind::Directory, {}, "Sorry"},
        {"an unreadable file", Kind::Unreadable, Image(1, 1), "Sorry"},
        {"a file gone since the click", Kind::Missing, {}, "Sorry"},
        // Opening a pipe for reading would wait for a writer for ever.
        {"a named pipe named *.nes", Kind::Pipe, {}, "Sorry"},
        {"a link to itself", Kind::LinkLoop, {}, "Sorry"},
        // Devices never end and a terminal must not become the program's own.
        {"a link to a device", Kind::LinkTo, {}, "Sorry", "/dev/zero"},
        {"a link to a terminal", Kind::LinkTo, {}, "Sorry", "/dev/tty"},
        // A kernel file that reports no length reads as an empty file.
        {"a link to a kernel file", Kind::LinkTo, {}, "Sorry", "/proc/self/status"},
        {"mapper 495", Kind::Bytes, Image(1, 1, 0xFF, 0xF0), "Not yet..."},
        {"mapper 1", Kind::Bytes, Image(1, 1, 0x10), "Not yet..."},
        {"mapper 66", Kind::Bytes, Image(1, 1, 0x02, 0x40), "Not yet..."},
        // Program banks that cannot be placed are refused like a mapper.
        {"255 + 255 banks and no data", Kind::Bytes, Image(255, 255), "Not yet..."},
        {"a header cut at 15 bytes",
         Kind::Bytes,
         {'N', 'E', 'S', 0x1A, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "Not yet..."},
    };
    LoadSmallCartridge();
    const auto program = ProgramMemory();
    const auto patterns = PatternTables();
    int i = 0;
    for (const Rejected& r : rows) {
        SCOPED_TRACE(r.what);
        const fs::path path = roms / ("bad" + std::to_string(i++) + ".nes");
        switch (r.kind) {
        case Kind::Bytes: Write(path.filename().string(), r.bytes); break;
        case Kind::Directory: fs::create_directory(path); break;
        case Kind::Unreadable:
            Write(path.filename().string(), r.bytes);
            fs::permissions(path, fs::perms::none);
            if (access(path.c_str(), R_OK) == 0) {
                std::cout << "  (" << r.what << ": skipped, this user reads any file)\n";
                continue;
            }
            break;
        case Kind::Missing: break;
        case Kind::Pipe: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
        case Kind::LinkLoop: fs::create_symlink(path.filename(), path); break;
        case Kind::LinkTo: fs::create_symlink(r.target, path); break;
        }
        const int before = Nmis();
        EXPECT_TRUE(Load(path));
        ASSERT_FALSE(backend.messages.empty());
        EXPECT_EQ(backend.messages.front().caption, r.caption);
        if (std::string(r.caption) == "Sorry") {
            EXPECT_EQ(backend.messages.front().text,
                      "Error Opening (" + ROM_FileName + "), please check this file!.");
        }
        EXPECT_TRUE(RomReady);
        EXPECT_EQ(ProgramMemory(), program);
        EXPECT_EQ(PatternTables(), patterns);
        // The cartridge in place still runs: Load ROM starts it after the box.
        EXPECT_GT(Nmis(), before);
    }
}

// Files that are not rejected: what lands in memory, and what stays.
TEST_F(Session, OddFilesLoadAsTheHeaderSays) {
    LoadSmallCartridge();

    // Truncated data: what the file holds, then zeros; the one bank appears
    // in both halves.
    Bytes part;
    for (int i = 0; i < 300; ++i)
        part.push_back(static_cast<uint8_t>(i * 3 + 1));
    EXPECT_TRUE(Load(Write("truncated.nes", Image(1, 1, 0, 0, part))));
    for (int i = 0; i < 0x4000; ++i) {
        const int expected = i < 300 ? part[static_cast<size_t>(i)] : 0;
        ASSERT_EQ(CPU_Memory[0x8000 + i], expected) << i;
        ASSERT_EQ(CPU_Memory[0xC000 + i], expected) << i;
    }
    EXPECT_EQ(PatternTables(), std::vector<int16_t>(0x2000, 0));
}

TEST_F(Session, MapperBytes) {
    struct Row {
        uint8_t flags6, flags7;
        int16_t mapper;
        bool accepted;
    };
    const Row rows[] = {
        {0x00, 0x40, 64, true},
        {0x01, 0x40, 65, true},
        {0xFF, 0xF0, 495, false},
        {0x0F, 0x40, 79, false}, // flag bits of byte 6 count towards the number
    };
    Emu_Load();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mapper);
        RomReady = kFalse;
        Bytes image = SmallCartridge();
        image[6] = r.flags6;
        image[7] = r.flags7;
        EXPECT_TRUE(Load(Write("mapper.nes", image)));
        EXPECT_EQ(ROM_Mapper, r.mapper);
        EXPECT_EQ(RomReady != 0, r.accepted);
        EXPECT_EQ(backend.messages.empty(), r.accepted);
        if (!r.accepted) {
            ASSERT_FALSE(backend.messages.empty());
            EXPECT_EQ(backend.messages.front().caption, "Not yet...");
        }
    }
}

// Only a trailer of exactly 128 bytes is a title, and no trailer byte ever
// reaches the image.
TEST_F(Session, TrailersAroundTheTitleSize) {
    struct Row {
        size_t length;
        const char* title;
    };
    const Row rows[] = {{127, "---"}, {128, "QUILLARO"}, {129, "---"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.length);
        Bytes data(24576, 0x11);
        Bytes trailer(r.length, 0);
        std::memcpy(trailer.data(), "QUILLARO", 8);
        data.insert(data.end(), trailer.begin(), trailer.end());
        Choose(Write("titled.nes", Image(1, 1, 0, 0, data)));
        ROM_Image.clear();
        ASSERT_TRUE(ROM_ReadImage(false));
        EXPECT_EQ(ROM_Title, r.title);
        EXPECT_TRUE(ROM_Image.empty()) << "a click reads no data";
        ASSERT_TRUE(ROM_ReadImage(true));
        EXPECT_EQ(ROM_Image, Bytes(24576, 0x11));
    }
}

// A click in the browser re-reads the header of the file clicked, so the
// fields then describe a file that was never loaded. Reset afterwards must
// run the cartridge in memory, whatever the header said.
TEST_F(Session, BrowserClickOnAHugeHeaderThenReset) {
    LoadSmallCartridge();
    const auto program = ProgramMemory();
    const auto patterns = PatternTables();
    Write("zz-huge.nes", Image(255, 255, 0xFF, 0xF0));

    backend.onModal = [&](Window& w) {
        ASSERT_EQ(&w, &OpenROM);
        ASSERT_TRUE(OpenROM.Directorios.SetPath(roms.string()));
        const auto& names = OpenROM.Archivos.Names();
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == "zz-huge.nes") OpenROM.Archivos.ClickItem(static_cast<int>(i));
        EXPECT_EQ(ROM_FileName, "ZZ-HUGE.NES");
        EXPECT_EQ(ROM_ImageBytes, 6266880);
        EXPECT_EQ(ROM_Mapper, 495);
        OpenROM.Boton_Cancel.Click();
    };
    Menu_File_Open_Click();
    EXPECT_EQ(OpenROM.Tag, "NO");
    EXPECT_TRUE(backend.messages.empty());

    const int before = Nmis();
    EXPECT_TRUE(Run(3, /*reset=*/true));
    EXPECT_GE(Nmis(), before + 2);
    EXPECT_EQ(ProgramMemory(), program);
    EXPECT_EQ(PatternTables(), patterns);
    EXPECT_GE(CPU_PC, 0xC005);
    EXPECT_LE(CPU_PC, 0xC012);
}

// A path is opened once, without waiting, and checked by what was opened: a
// name swapped for a named pipe between a check and the open would block the
// event thread for ever. Another process swaps the name between a file and a
// pipe as fast as it can while the program reads it: the loader and the
// browser's click (the cartridge), and the start-up (the settings file, which
// as a pipe gives its message and ends the program).
TEST_F(Session, FileSwappedForAPipeNeverBlocks) {
    struct Row {
        const char* what;
        fs::path name;
        Bytes contents;
        std::function<bool(int i)> read; // true: read as a file
    };
    const Row rows[] = {
        {"cartridge", roms / "swapped.nes", SmallCartridge(),
         [](int i) { return ROM_ReadImage(i % 2 == 0); }},
        {"settings file", prog / "quillaro.ini", Bytes{'[', 'V', 'i', 'd', 'e', 'o', ']', '\n'},
         [](int) {
             try {
                 Ini_Read("Video", "masks");
             } catch (const ProgramEnded&) {
                 return false;
             }
             return true;
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const fs::path regular = Write("regular", r.contents);
        const fs::path pipe = roms / "pipe";
        ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
        fs::copy_file(regular, r.name);
        Choose(r.name);

        std::fflush(nullptr);
        const pid_t swapper = fork();
        if (swapper == 0) {
            // A hard link beside the name, renamed over it: always one or
            // the other, never missing.
            const std::string temp = (r.name.parent_path() / "next").string();
            for (bool toPipe = true;; toPipe = !toPipe) {
                if (link((toPipe ? pipe : regular).c_str(), temp.c_str()) == 0)
                    rename(temp.c_str(), r.name.c_str());
            }
        }
        ASSERT_GT(swapper, 0);

        // The reads run in a copy of their own, so that a read that blocks
        // shows as a copy that does not finish instead of a test that never
        // ends.
        std::fflush(nullptr);
        const pid_t reader = fork();
        if (reader == 0) {
            // A bounded effort, so that a slow build (a memory checker) ends.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            int read = 0, refused = 0;
            for (int i = 0; i < 20000 && std::chrono::steady_clock::now() < until; ++i)
                (r.read(i) ? read : refused)++;
            _exit(read > 0 && refused > 0 ? 0 : 3);
        }
        ASSERT_GT(reader, 0);
        int raw = 0;
        bool finished = false;
        for (int waited = 0; waited < 200 && !finished; ++waited) {
            finished = waitpid(reader, &raw, WNOHANG) == reader;
            if (!finished) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!finished) {
            kill(reader, SIGKILL);
            waitpid(reader, &raw, 0);
        }
        kill(swapper, SIGKILL);
        waitpid(swapper, nullptr, 0);
        EXPECT_TRUE(finished) << "a read blocked on the pipe";
        if (finished) {
            EXPECT_TRUE(WIFEXITED(raw));
            EXPECT_EQ(WEXITSTATUS(raw), 0) << "the swaps were never seen";
        }
        fs::remove(r.name);
        fs::remove(r.name.parent_path() / "next");
        fs::remove(pipe);
        fs::remove(regular);
    }
}

// A file that changes while it is read is not read as if it had not: only
// the length taken at the open is read, and a change since then is a failed
// read (the "Sorry" box) instead of a mix of two files.
TEST_F(Session, FileChangedWhileItIsRead) {
    struct Row {
        const char* what;
        std::function<void(const fs::path&)> change;
    };
    const Row rows[] = {
        {"grown", [](const fs::path& p) { std::ofstream(p, std::ios::app) << "more"; }},
        {"cut short", [](const fs::path& p) { fs::resize_file(p, 100); }},
        {"rewritten in place",
         [](const fs::path& p) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(20);
             f.put('\x55');
             f.close();
             // A rewrite within the clock's resolution still changes the time.
             timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
             utimensat(AT_FDCWD, p.c_str(), times, 0);
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const fs::path path = Write("changing.nes", SmallCartridge());
        RawFile file;
        ASSERT_TRUE(file.Open(path.string()));
        EXPECT_EQ(file.Length(), 16 + 16384 + 8192);
        unsigned char header[16] = {};
        EXPECT_EQ(file.Read(0, header, 16), 16);
        r.change(path);
        std::vector<unsigned char> data(16384 + 8192 + 16);
        EXPECT_EQ(file.Read(16, data.data(), static_cast<int64_t>(data.size())), -1);
    }
    // Unchanged, a read past the end gives what there is.
    const fs::path path = Write("steady.nes", SmallCartridge());
    RawFile file;
    ASSERT_TRUE(file.Open(path.string()));
    std::vector<unsigned char> data(40000);
    EXPECT_EQ(file.Read(16, data.data(), 40000), 16384 + 8192);
}

} // namespace
