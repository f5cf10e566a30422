// One QApplication on the offscreen platform for the whole process, and a Qt
// backend with the views of this folder's windows installed for each test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "qt/dialog_views.h"
#include "qt/qt_backend.h"
#include "tests/common/qt_runtime.h"

inline void EnsureTestApp() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        UseTestRuntimeFolder();
        static int argc = 1;
        static char name[] = "qtviews_tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
}

class ViewsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureTestApp();
        ASSERT_TRUE(folder.isValid());
        backend = std::make_unique<QtBackend>();
        backend->SetProgramFolder(folder.path().toStdString());
        SetBackend(backend.get());
        RegisterOpenROMView(*backend);
        RegisterHelpWindowViews(*backend);
    }
    void TearDown() override {
        SetBackend(nullptr);
        backend.reset(); // destroys the widgets and marks the windows not created
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <class T> T* Find(const Window& model, const char* name) {
        QWidget* w = backend->WidgetOf(model);
        return w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }

    QTemporaryDir folder;
    std::unique_ptr<QtBackend> backend;
};
