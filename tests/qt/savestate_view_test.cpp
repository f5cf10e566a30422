// The save-state entries in the real window: where they stand in Machine,
// their keys, and the note over the picture, which mirrors the model.
#include <gtest/gtest.h>

#include <QTimer>

#include "frontend/run_flags.h"
#include "frontend/time/statecommands.h"
#include "frontend/video/note.h"
#include "main_fixture.h"

TEST_F(MainWindowTest, StateEntriesFollowTheDesignsEntriesOfMachine) {
    QMenu* machine = nullptr;
    for (QAction* top : window->menuBar()->actions())
        if (top->text() == "&Machine") machine = top->menu();
    ASSERT_NE(machine, nullptr);
    QStringList captions;
    for (QAction* a : machine->actions())
        captions << a->text();
    // The design's four first, then the additions, in this order.
    ASSERT_GE(captions.size(), 7);
    EXPECT_EQ(captions.mid(0, 7), QStringList({"Start", "Pause", "&Reset", "&Debugger",
                                               "Save State", "Load State", "State Slot"}));
    EXPECT_EQ(Action("&Machine", "Save State")->shortcut().toString(), "F5");
    EXPECT_EQ(Action("&Machine", "Load State")->shortcut().toString(), "F7");
    EXPECT_EQ(Action("&Machine", "Save State")->isEnabled(), Emu.Menu_Emu_SaveState.Enabled());

    QMenu* slotMenu = Action("&Machine", "State Slot")->menu();
    ASSERT_NE(slotMenu, nullptr);
    ASSERT_EQ(slotMenu->actions().size(), 9);
    for (int n = 1; n <= 9; ++n) {
        QAction* slot = slotMenu->actions()[n - 1];
        EXPECT_EQ(slot->text(), QString("Slot %1").arg(n));
        EXPECT_EQ(slot->shortcut().toString(), QString::number(n));
    }
}

TEST_F(MainWindowTest, DigitKeysChooseTheSlotOnceACartridgeIsLoaded) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    RomReady = kTrue;
    SaveState_EnableEntries();
    Press(Qt::Key_3, Qt::NoModifier, "3");
    EXPECT_EQ(StateSlot, 3);
    QMenu* slotMenu = Action("&Machine", "State Slot")->menu();
    EXPECT_TRUE(slotMenu->actions()[2]->isChecked());
    EXPECT_FALSE(slotMenu->actions()[0]->isChecked());
    Press(Qt::Key_1, Qt::NoModifier, "1");
    EXPECT_EQ(StateSlot, 1);
    RomReady = kFalse;
}

TEST_F(MainWindowTest, TheNoteMirrorsTheModelWhoseTimerHidesIt) {
    auto* note = window->findChild<NoteView*>("lblnote");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible());
    // The label alone, as any command may set it: the view follows.
    Emu.lblnote.SetCaption("State 3 saved");
    Emu.lblnote.SetVisible(true);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->Text(), "State 3 saved");
    Emu.lblnote.SetVisible(false);
    EXPECT_FALSE(note->isVisible());
    // The view keeps no time of its own: only the model's timer hides it.
    EXPECT_EQ(note->findChild<QTimer*>(), nullptr);
    Note_Show("State 4 loaded");
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->Text(), "State 4 loaded");
    QTRY_VERIFY_WITH_TIMEOUT(!Emu.lblnote.Visible(), kNoteMilliseconds + 3000);
    EXPECT_FALSE(note->isVisible());
}
