// The headless backend: no windows. Message boxes are recorded, PumpEvents
// runs queued actions, and ending the program calls a hook (tests make it
// throw ProgramEnded; the runner prints the last message and exits).
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/system.h"

// Thrown by a test's EndHook so that a test can watch the program end
// without the process going away. Nothing in the core catches it.
struct ProgramEnded {};

class HeadlessBackend : public Backend {
  public:
    struct Message {
        std::string text;
        std::string caption;
        MsgIcon icon;
    };

    void PumpEvents() override;
    void MessageBox(const std::string& text, const std::string& caption, MsgIcon icon) override;
    // Answers the next AskFileName with the first of `fileAnswers` (taken
    // away), or cancels when there is none; each question is kept.
    std::string AskFileName(bool save, const std::string& caption, const std::string& suggested,
                            const std::string& pattern) override {
        fileQuestions.push_back({save, caption, suggested, pattern});
        if (fileAnswers.empty()) return {};
        std::string answer = fileAnswers.front();
        fileAnswers.erase(fileAnswers.begin());
        return answer;
    }
    struct FileQuestion {
        bool save;
        std::string caption, suggested, pattern;
    };
    std::vector<std::string> fileAnswers;
    std::vector<FileQuestion> fileQuestions;
    [[noreturn]] void EndProgram(int status) override;
    std::string ProgramFolder() override { return folder; }
    void OpenTextViewer(const std::string& path, std::function<void()> failed) override {
        opened.push_back(path);
        if (viewerFails && failed) failed();
    }
    void ShowModal(Window& w) override;
    void Show(Window& w) override;
    void Hide(Window& w) override;
    int ScreenHeight() override { return screenHeight; }
    void FocusMainWindow() override { ++focusRequests; }
    // Held in `timers` until a test runs them with RunTimers.
    void CallAfter(int milliseconds, std::function<void()> action) override {
        timers.push_back({milliseconds, std::move(action)});
    }
    // Runs the actions held by CallAfter, in order, as if their time had
    // come (those added meanwhile wait for the next call).
    void RunTimers();

    // Actions that the next PumpEvents runs, in order (those queued while it
    // runs wait for the following pump).
    std::deque<std::function<void()>> queue;
    // Called at the start of every PumpEvents, before the queue; lets a test
    // act at an exact point of a run (count bands, press keys, stop).
    std::function<void()> onPump;
    // Plays the user's part while a window is shown modally; it should end
    // by hiding the window (w.Visible = false), as a button would.
    std::function<void(Window&)> onModal;
    // Runs when the program ends; if it returns, the process exits with the
    // status EndProgram was given, or with exitCode for an end on a message
    // when that is set.
    std::function<void()> endHook;
    int exitCode = 0;

    struct Timer {
        int milliseconds;
        std::function<void()> action;
    };
    std::vector<Timer> timers;

    std::vector<Message> messages;
    std::vector<std::string> opened;
    bool viewerFails = false; // no viewer can be started
    std::string folder = ".";
    int screenHeight = 768;
    int pumps = 0;
    int focusRequests = 0;
};
