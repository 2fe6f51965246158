// Which request a reply answers: every transmission waits for one answer, a
// device answers in order, a reply answers the oldest transmission it fits.

#include "protocol/Request.h"

#include <gtest/gtest.h>

namespace {
using TMatch = TAnswersDue::TMatch;

struct AnswersDue : ::testing::Test
{
    TRequestQueue queue;
    TAnswersDue due;
    // The head goes out (again).
    void SendHead() { due.Sent(queue.Head(), queue.HeadId()); }
    // A reply to (command, type, index): what it answers; an answer to the
    // head that takes it removes it, as the engine does.
    TMatch Reply(quint8 command, quint8 type, quint8 index, bool keepsHead = false)
    {
        const TMatch match = due.Take(command, type, index, queue.HeadId());
        if (match == TMatch::Head && !keepsHead) {
            due.Answered(queue.HeadId());
            queue.RemoveHead();
        }
        return match;
    }
};
}  // namespace

TEST(RequestQueue, EveryRequestHasAnIdOfItsOwn)
{
    TRequestQueue q;
    EXPECT_EQ(q.HeadId(), 0u);
    q.QueueReadParam(5, 0);
    q.QueueReadParam(5, 0);
    const quint64 first = q.HeadId();
    EXPECT_NE(first, 0u);
    q.RemoveHead();
    EXPECT_NE(q.HeadId(), first);  // the same bytes, another request
    q.PushFront(q.Head());
    EXPECT_NE(q.HeadId(), first);
    q.Clear();
    EXPECT_EQ(q.HeadId(), 0u);
}

// A write sent three times (two time-outs), then answered three times: the
// first answer is the head's, the other two are repeats, also when the next
// request writes the same type; the next request's own answer is its own.
TEST_F(AnswersDue, ARequestSentThreeTimesIsAnsweredOnceAndRepeatedTwice)
{
    const quint8 data[] = {1, 2};
    for (quint8 index : {0, 0, 1}) {
        SCOPED_TRACE(int(index));
        due.Clear();
        queue.Clear();
        queue.QueueWriteParam(data, 2, 40, 0);
        queue.QueueWriteParam(data, 2, 40, index);  // the same record again, or the next one
        SendHead();
        SendHead();
        SendHead();
        EXPECT_EQ(Reply(0x81, 40, 0), TMatch::Head);  // refused, say: the head goes all the same
        SendHead();
        EXPECT_EQ(Reply(1, 40, 0), TMatch::Repeat);
        EXPECT_EQ(Reply(1, 40, 0), TMatch::Repeat);
        EXPECT_EQ(queue.Count(), 1);
        EXPECT_EQ(Reply(1, 40, index), TMatch::Head);
        EXPECT_TRUE(queue.IsEmpty());
        EXPECT_EQ(due.Count(), 0);
        EXPECT_EQ(Reply(1, 40, index), TMatch::Unasked);
    }
}

// Replies that fit nothing, answers to requests dropped, busy answers.
TEST_F(AnswersDue, WhatAReplyAnswersIsTheOldestTransmissionItFits)
{
    // Nothing sent: nothing is answered, not even the head of the queue.
    queue.QueueReadInfo(0);
    EXPECT_EQ(Reply(7, 0, 0), TMatch::Unasked);
    EXPECT_EQ(queue.Count(), 1);
    // Another command, type or index than the head's answers nothing.
    SendHead();
    EXPECT_EQ(Reply(2, 0, 0), TMatch::Unasked);
    EXPECT_EQ(Reply(7, 1, 0), TMatch::Unasked);
    EXPECT_EQ(Reply(7, 0, 1), TMatch::Unasked);
    // A busy answer keeps the head: the resend's answer is the head's too.
    EXPECT_EQ(Reply(0x87, 0, 0, true), TMatch::Head);
    SendHead();
    EXPECT_EQ(Reply(7, 0, 0), TMatch::Head);

    // A request given up (the queue emptied) after three transmissions: its
    // late answer answers nothing, its further answers are repeats.
    queue.QueueReadInfo(0);
    SendHead();
    SendHead();
    SendHead();
    queue.Clear();
    EXPECT_EQ(Reply(7, 0, 0), TMatch::Dropped);
    EXPECT_EQ(Reply(7, 0, 0), TMatch::Repeat);
    EXPECT_EQ(Reply(7, 0, 0), TMatch::Repeat);
    EXPECT_EQ(due.Count(), 0);
    // Given up again, and the next session asks the same: the device that
    // did not answer then (switched off) is not waited for, the answer is
    // the new request's.
    queue.QueueReadInfo(0);
    SendHead();
    queue.Clear();
    queue.QueueReadInfo(0);
    SendHead();
    EXPECT_EQ(Reply(7, 0, 0), TMatch::Head);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(due.Count(), 0);

    // The answer to a later transmission: those ahead of it were lost and
    // are not waited for.
    queue.QueueReadParam(5, 0);
    queue.QueueReadParam(6, 0);
    SendHead();
    queue.RemoveHead();  // say, stopped
    queue.QueueReadParam(6, 0);
    SendHead();
    EXPECT_EQ(Reply(2, 6, 0), TMatch::Head);
    EXPECT_EQ(Reply(2, 5, 0), TMatch::Unasked);
}

// A time-out keeps only the head's transmissions; the list is bounded.
TEST_F(AnswersDue, ATimeOutKeepsTheHeadsTransmissionsOnly)
{
    queue.QueueReadInfo(0);
    SendHead();
    SendHead();
    queue.Clear();  // given up
    queue.QueueReadInfo(0);
    SendHead();
    due.KeepOnly(queue.HeadId());
    EXPECT_EQ(due.Count(), 1);
    EXPECT_EQ(Reply(7, 0, 0), TMatch::Head);

    queue.QueueReadParam(5, 0);
    for (int i = 0; i < TAnswersDue::kMaxDue + 10; ++i)
        SendHead();
    EXPECT_EQ(due.Count(), TAnswersDue::kMaxDue);
    // Not a request of the configuration channel: not waited for here.
    due.Sent(QByteArray::fromHex("D1080000"), 99);
    due.Sent(QByteArray::fromHex("D004"), 99);
    EXPECT_EQ(due.Count(), TAnswersDue::kMaxDue);
}

// A request taken out of the middle: the others keep their places and ids.
TEST(RequestQueue, RemovingOneRequestLeavesTheOthersAsTheyWere)
{
    TRequestQueue q;
    q.QueueReadParam(9, 0);
    q.QueueReadParam(4, 5);
    q.QueueReadParam(9, 0);
    const quint64 head = q.HeadId();
    EXPECT_TRUE(q.RemoveOne(MakeShortRequest(2, 4, 5)));
    EXPECT_FALSE(q.RemoveOne(MakeShortRequest(2, 4, 5)));
    EXPECT_EQ(q.Count(), 2);
    EXPECT_EQ(q.HeadId(), head);
    EXPECT_TRUE(q.RemoveOne(MakeShortRequest(2, 9, 0)));  // the first of the two
    EXPECT_EQ(q.Count(), 1);
    EXPECT_NE(q.HeadId(), head);
    EXPECT_EQ(q.Head(), MakeShortRequest(2, 9, 0));
}
