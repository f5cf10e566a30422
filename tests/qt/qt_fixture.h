// Shared set-up of the Qt tests: one QApplication on the offscreen platform
// for the whole process, and a Qt backend installed for each test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "frontend/video/screenshot.h"
#include "qt/qt_backend.h"
#include "tests/common/qt_runtime.h"

inline QApplication& TestApp() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        UseTestRuntimeFolder();
        static int argc = 1;
        static char name[] = "qt_tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Where a test's folder is made. A death test's child (the test program
// started again by gtest's threadsafe style) ends without running the
// fixture's destructor, so its folder is made inside its parent's, which the
// parent removes with everything in it.
inline QString TestFolderTemplate() {
    const QByteArray parent = qgetenv("QUILLARO_TEST_FOLDER");
    const QString base = parent.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(parent);
    return base + "/quillaro-qt-XXXXXX";
}

class QtTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TestApp();
        ASSERT_TRUE(folder.isValid());
        qputenv("QUILLARO_TEST_FOLDER", folder.path().toLocal8Bit());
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
        qunsetenv("QUILLARO_TEST_FOLDER");
    }

    QTemporaryDir folder{TestFolderTemplate()};
    std::unique_ptr<QtBackend> backend;
};
