// Runs one fuzz harness over every input committed in fuzz/corpus/<harness>/:
// the seeds and each input that once found a fault, so that those stay fixed
// in every ordinary and sanitizer build, without libFuzzer. A harness reports
// a broken promise by aborting; the handler below names the input first.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

char current[4096];

void NameTheInput(int) {
    const char prefix[] = "fuzz input that failed: ";
    [[maybe_unused]] ssize_t a = write(2, prefix, sizeof prefix - 1);
    [[maybe_unused]] ssize_t b = write(2, current, strlen(current));
    [[maybe_unused]] ssize_t c = write(2, "\n", 1);
    signal(SIGABRT, SIG_DFL);
}

TEST(FuzzReplay, CommittedInputs) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(QUILLARO_SOURCE_DIR) / "fuzz" / "corpus" / QUILLARO_HARNESS;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << folder;

    if (LLVMFuzzerInitialize) {
        int argc = 0;
        char** argv = nullptr;
        LLVMFuzzerInitialize(&argc, &argv);
    }
    signal(SIGABRT, NameTheInput);
    for (const fs::path& file : files) {
        std::snprintf(current, sizeof current, "%s", file.c_str());
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0) << file;
    }
    signal(SIGABRT, SIG_DFL);
}

} // namespace
