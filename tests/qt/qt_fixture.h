// Shared set-up of the Qt tests: one QApplication on the offscreen platform
// for the whole process, and a Qt backend installed for each test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "frontend/screenshot.h"
#include "qt/qt_backend.h"

inline QApplication& TestApp() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "qt_tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

class QtTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TestApp();
        ASSERT_TRUE(folder.isValid());
        backend = std::make_unique<QtBackend>();
        backend->SetProgramFolder(folder.path().toStdString());
        SetBackend(backend.get());
        // Screenshots go to the test's folder, never the user's pictures.
        Screenshot_SetPicturesFolder(
            [dir = folder.path().toStdString()] { return dir + "/Pictures"; });
    }
    void TearDown() override {
        Screenshot_SetPicturesFolder(nullptr);
        SetBackend(nullptr);
        backend.reset();
    }

    QTemporaryDir folder;
    std::unique_ptr<QtBackend> backend;
};
