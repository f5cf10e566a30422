// docs/testing.md, run as a reader would follow it: its files are written
// from the page, its commands run in order in one folder with quillaro-run
// on the PATH, each with the status the page gives it (0 unless a comment
// `<!-- run: status N -->` says otherwise), and each line of a block marked
// `<!-- prints -->` is in what the command before it printed. So the guide
// cannot drift from what the runner does.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/process.h"
#include "tests/common/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

struct Step {
    enum Kind { File, Run, Prints } kind;
    std::string name; // File: the file's name
    int status = 0;   // Run: the status it ends with
    std::string text; // the block
    int line = 0;     // in the page, for messages
};

// The blocks of the page that a comment line right before names.
std::vector<Step> ReadGuide(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const std::regex file(R"(<!-- file: (\S+) -->)"), run(R"(<!-- run(: status (\d+))? -->)"),
        prints(R"(<!-- prints -->)");
    std::vector<Step> steps;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        std::smatch m;
        Step step{};
        if (std::regex_match(lines[i], m, file)) {
            step.kind = Step::File;
            step.name = m[1].str();
        } else if (std::regex_match(lines[i], m, run)) {
            step.kind = Step::Run;
            step.status = m[2].matched ? std::stoi(m[2].str()) : 0;
        } else if (std::regex_match(lines[i], prints)) {
            step.kind = Step::Prints;
        } else {
            continue;
        }
        step.line = static_cast<int>(i + 1);
        size_t k = i + 1;
        if (lines[k].rfind("```", 0) != 0) {
            ADD_FAILURE() << path << ":" << step.line << ": no block after the comment";
            continue;
        }
        for (++k; k < lines.size() && lines[k].rfind("```", 0) != 0; ++k)
            step.text += lines[k] + "\n";
        steps.push_back(step);
        i = k;
    }
    return steps;
}

TEST(TestingGuide, EveryCommandDoesWhatThePageSays) {
    const std::vector<Step> steps = ReadGuide(QUILLARO_SOURCE_DIR "/docs/testing.md");
    int runs = 0, files = 0, printed = 0;
    for (const Step& s : steps)
        (s.kind == Step::Run ? runs : s.kind == Step::File ? files : printed)++;
    // The page's own parts: a source, its placing, and the steps of a check.
    ASSERT_GE(files, 2);
    ASSERT_GE(runs, 6);
    ASSERT_GE(printed, 2);

    ScratchFolder folder("guide");
    const std::string path =
        fs::path(QUILLARO_RUN).parent_path().string() + ":" + std::string(std::getenv("PATH"));
    ProcessResult last;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE("docs/testing.md:" + std::to_string(s.line));
        if (s.kind == Step::File) {
            std::ofstream(folder.Path() + "/" + s.name) << s.text;
        } else if (s.kind == Step::Run) {
            const std::string script = folder.Path() + "/.step" + std::to_string(i) + ".sh";
            std::ofstream(script) << s.text;
            last = RunProcess("cd " + ShellQuoted(folder.Path()) + " && PATH=" + ShellQuoted(path) +
                              " bash -e " + ShellQuoted(script));
            ASSERT_EQ(last.status, s.status) << s.text << "printed:\n" << last.output;
        } else {
            std::istringstream lines(s.text);
            for (std::string line; std::getline(lines, line);)
                EXPECT_NE(last.output.find(line + "\n"), std::string::npos)
                    << "the page says it prints:\n" << line << "\nit printed:\n" << last.output;
        }
    }
    // What the page says was written, was.
    for (const char* made : {"hello.nes", "hello.png", "diff.png", "report.json"})
        EXPECT_TRUE(fs::exists(folder.Path() + "/" + made)) << made;
}

} // namespace
