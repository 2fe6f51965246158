#pragma once
// The real main window on a network profile (IP or USB) with the simulated
// receiver's object 5, a 16-input GSM panel, behind it: the whole read and a
// whole write that gives back a record the object forgot.  The steps check as they go; call them inside
// ASSERT_NO_FATAL_FAILURE.

#include "LargeSupport.h"
#include "support/ReceiverWindow.h"
#include "support/Wait.h"

#include <QAction>
#include <QTreeWidget>

// Object 5 of the receiver: the 16-input GSM panel (type 70) with access
// code 777 and remote access code 4242, holding a distinctive configuration.
inline TSimObject& AddGsmPanelObject(TReceiverSimulator& receiver)
{
    TSimObject& object = receiver.AddObject(5, 70, 777, 4242);
    object.Device.SetModel(SimModelFor(70));
    FillDistinctive(object.Device, 16);
    return object;
}

// A whole read through the menu's action: the object's configuration on the
// GSM panel's page, the object's session open, no message.
inline void ReadTheGsmPanel(TNetWindow& form, const TSimObject& object)
{
    form.ActionLoadFromDevice->trigger();
    ASSERT_TRUE(
        WaitUntil([&] { return form.Main.IdleFlag() == 1 && form.TreeView1()->topLevelItemCount() > 0; }, 60000));
    auto* page = dynamic_cast<TVarskVyr_GSM*>(form.Main.CurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ConfigBlock, ImageOf(object.Device, page->Model().Layout, 16));
    EXPECT_TRUE(object.SessionOpen);
    EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join('|').toStdString();
}

// The object forgets an input record; the whole write through the menu's
// action (busy and stoppable while it runs) gives it back.
inline void WriteBackAForgottenInput(TNetWindow& form, TSimObject& object)
{
    const QByteArray input = object.Device.Record(2, 4);
    object.Device.SetRecord(2, 4, QByteArray(input.size(), '\0'));
    ASSERT_TRUE(form.ActionSaveToDevice->isEnabled());
    form.ActionSaveToDevice->trigger();
    EXPECT_EQ(form.Main.IdleFlag(), 0);
    EXPECT_TRUE(form.ActionStop->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return form.Main.IdleFlag() == 1; }, 60000));
    EXPECT_EQ(object.Device.Record(2, 4), input);
    EXPECT_EQ(form.Main.FailedReplies, 0);
    EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join('|').toStdString();
}
