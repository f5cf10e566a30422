/*
 * Drives the debugger form through the backend and checks the Qt widgets that stand for it:
 * placement, fonts, line marks, buttons and texts. The fixture shows the form and keeps its widget
 * in view. From there the tests go both ways, writing to the global model (Debugger, DebugCommand,
 * DebugOn) and reading widgets, or clicking widgets and reading the model. Widgets are looked up
 * by object name, so a rename in the view breaks these lookups.
 */
#include <QFontInfo>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>

#include "frontend/debugger.h"
#include "frontend/run_flags.h"
#include "main_fixture.h"
#include "qt/debugger_view.h"

namespace {

class DebuggerViewTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        backend->Show(Debugger);
        view = backend->WidgetOf(Debugger);
        // A fatal failure in SetUp makes googletest skip the test body, so the tests use view
        // unchecked.
        ASSERT_NE(view, nullptr);
    }
    // Null when no descendant of that type has the name.
    QPlainTextEdit* Box(const char* name) { return view->findChild<QPlainTextEdit*>(name); }

    QWidget* view = nullptr;
};

TEST_F(DebuggerViewTest, WindowAndPlacement) {
    EXPECT_EQ(view->windowTitle(), "Debugger");
    EXPECT_EQ(view->size(), QSize(258, 215));
    EXPECT_NE(view->minimumSize(), view->maximumSize()) << "resizable";
    // Right edge on the main window's left edge, centred vertically.
    EXPECT_EQ(Debugger.Width, view->frameGeometry().width());
    // With Emu.Left at 400 and a frame 258 wide this is 142, and the frame's last column is 399.
    EXPECT_EQ(view->frameGeometry().left(), Emu.Left - Debugger.Width);
    EXPECT_EQ(view->frameGeometry().top(), (backend->ScreenHeight() - Debugger.Height) / 2);
}

TEST_F(DebuggerViewTest, ControlsInTheirPlaces) {
    // The underscore keeps the struct from hiding the fixture's Box(), which the loop calls.
    struct Box_ {
        const char* name;
        QRect place;
    };
    for (const Box_& b : {Box_{"Registros", {40, 4, 177, 53}}, Box_{"Disa", {4, 64, 253, 109}}}) {
        QPlainTextEdit* box = Box(b.name);
        ASSERT_NE(box, nullptr) << b.name;
        EXPECT_EQ(box->geometry(), b.place) << b.name;
        EXPECT_TRUE(box->isReadOnly()) << b.name;
        // Fixed pitch as drawn (some fixed fonts do not report themselves as
        // such), at 9 points or smaller where the font's lines are tall.
        const QFontMetrics metrics(box->font());
        EXPECT_EQ(metrics.horizontalAdvance("iiii"), metrics.horizontalAdvance("WWWW")) << b.name;
        // The extra hundredth absorbs rounding in the reported point size.
        EXPECT_LE(QFontInfo(box->font()).pointSizeF(), 9.01) << b.name;
        EXPECT_GE(QFontInfo(box->font()).pointSizeF(), 6.0) << b.name;
        EXPECT_EQ(box->palette().color(QPalette::Base), QColor(Qt::white)) << b.name;
    }
    struct Btn {
        QRect place;
        QString caption;
    };
    // In index order, three pixels apart: 4 + 61 + 3 = 68. text() keeps the ampersand that marks
    // the mnemonic.
    const Btn buttons[] = {{{4, 184, 61, 25}, "&Passo"},
                           {{68, 184, 61, 25}, "&Correr"},
                           {{132, 184, 61, 25}, "&BreakPt"},
                           {{196, 184, 57, 25}, "&Fechar"}};
    for (int i = 0; i < 4; ++i) {
        auto* b = view->findChild<QPushButton*>(QStringLiteral("Boton_Paso%1").arg(i));
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(b->geometry(), buttons[i].place) << i;
        EXPECT_EQ(b->text(), buttons[i].caption) << i;
    }
}

TEST_F(DebuggerViewTest, ButtonsSetTheCommand) {
    for (int i = 0; i < 4; ++i) {
        // Cleared so that a value left from before cannot pass for this click's; Boton_Paso0 must
        // give 1, Boton_Paso3 gives 4.
        DebugCommand = 0;
        view->findChild<QPushButton*>(QStringLiteral("Boton_Paso%1").arg(i))->click();
        EXPECT_EQ(DebugCommand, i + 1);
    }
}

TEST_F(DebuggerViewTest, RedMarksFrameLineThreeOfDisa) {
    // Each CR LF pair must make one block, not two, or the line numbers below would shift.
    Debugger.Disa.SetText("L0\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6");
    QPlainTextEdit* disa = Box("Disa");
    ASSERT_EQ(disa->document()->blockCount(), 7);
    disa->show();
    QCoreApplication::processEvents();
    // Where line 3 actually lies, in window coordinates.
    auto lineRect = [&](int n) {
        return disa->cursorRect(QTextCursor(disa->document()->findBlockByNumber(n)));
    };
    const QRect inViewport = lineRect(3);
    const QPoint origin = disa->viewport()->mapTo(view, QPoint(0, 0));
    const int top = origin.y() + inViewport.top();
    // The first row past the line: top 100 and height 12 cover rows 100 to 111, so bottom is 112
    // and the marks belong at 99 and 112.
    const int bottom = top + inViewport.height();

    std::vector<QRect> marks;
    for (QWidget* w : view->findChildren<QWidget*>("Picture1"))
        marks.push_back(w->geometry());
    ASSERT_EQ(marks.size(), 2u);
    // findChildren promises no vertical order; after sorting, marks[0] is the upper one.
    std::sort(marks.begin(), marks.end(), [](auto& a, auto& b) { return a.y() < b.y(); });
    for (const QRect& m : marks) {
        EXPECT_EQ(m.x(), 4);
        EXPECT_EQ(m.width(), 253);
        EXPECT_EQ(m.height(), 1);
    }
    EXPECT_EQ(view->findChildren<QWidget*>("Picture1")[0]->palette().color(QPalette::Window),
              QColor(255, 0, 0));
    // The upper mark on the row just above line 3, the lower one just below:
    // nothing of line 3 is covered and nothing of another line lies between.
    EXPECT_EQ(marks[0].y(), top - 1);
    EXPECT_EQ(marks[1].y(), bottom);
    // All seven lines fit in the box.
    EXPECT_LE(lineRect(6).top() + lineRect(6).height(), disa->viewport()->height());
}

TEST_F(DebuggerViewTest, TextsFollowTheModelAlsoAfterAClose) {
    Debugger.Registros.SetText("A:00 X:00");
    EXPECT_EQ(Box("Registros")->toPlainText(), "A:00 X:00");
    view->close();
    EXPECT_FALSE(Debugger.Created);
    Debugger.Registros.SetText("A:FF X:01"); // the loop goes on writing
    backend->Show(Debugger);
    // Fetched again because the close ended the form's created state, so the old pointer may not
    // be the new widget.
    view = backend->WidgetOf(Debugger);
    EXPECT_EQ(Box("Registros")->toPlainText(), "A:FF X:01");
}

TEST_F(DebuggerViewTest, TheDebuggerCommandShowsAndHidesIt) {
    // SetUp left the form shown; hiding it and clearing DebugOn gives the toggle a matching start.
    backend->Hide(Debugger);
    DebugOn = kFalse;
    Menu_Emu_Debugg_Click();
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(DebugOn);
    Menu_Emu_Debugg_Click();
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(DebugOn);
    // The entry stays disabled in the main window.
    EXPECT_FALSE(Action("&Machine", "&Debugger")->isEnabled());
}

} // namespace
