/*
 * Queues one state query for a live form, with a few identity reads ahead of the first one. The
 * guards and BeginPollSession come before any request is queued here, and firstPollMade is set
 * only once they have passed, so a refused first poll repeats the identity reads next time.
 */
#include "pages/StatePoll.h"

#include "app/engine/SessionEngine.h"
#include "protocol/Request.h"

namespace {
constexpr quint8 kStateQuery = 4;

bool StateQueryQueued(const TSessionEngine* main)
{
    // The size test comes first so that bytes 2 and 3 exist when read; a shorter entry never
    // matches.
    for (const QByteArray& r : main->ConfigQueue)
        if (r.size() >= 5 && quint8(r[2]) == CmdReadState && quint8(r[3]) == kStateQuery)
            return true;
    return false;
}
}  // namespace

bool QueueStatePoll(TSessionEngine* main, bool opened, bool& firstPollMade, quint8 stateBlock)
{
    if (!main || (main->AccessCode == 0 && !opened))
        return false;
    if (StateQueryQueued(main) || (main->OnQueueEmpty && !main->ConfigQueue.IsEmpty()))
        return false;
    // Noted before anything is added, since afterwards the queue could no longer tell whether
    // sending must be started.
    const bool idleQueue = main->ConfigQueue.IsEmpty();
    if (!main->BeginPollSession())
        return false;
    if (!firstPollMade) {
        firstPollMade = true;
        main->WriteModeTag = 0;
        main->QueueReadParam(17, 0);
        main->QueueReadInfo(InfoName);
        main->QueueReadInfo(InfoHardware);
        main->QueueReadInfo(InfoSoftware);
    }
    main->QueueCommand(CmdReadState, kStateQuery, stateBlock);
    main->OnQueueEmpty = nullptr;
    // Requests behind a head that is under way go out with its queue steps.
    if (idleQueue)
        main->SendNext();
    return true;
}
