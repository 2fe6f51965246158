#pragma once
// One poll of a live state form: the login, on the first poll the serial
// number and identity reads, then the state query (command 13) of a state
// block.  Only the poll of the form's opening may ask for the access code;
// later polls run while a code is known.  At most one query is outstanding,
// and another exchange's requests and continuation are left alone.  A poll
// never applies an editor's pending change.

#include <QtGlobal>

class TSessionEngine;

// False when nothing was queued.  firstPollMade is set by the first poll
// that queued.
bool QueueStatePoll(TSessionEngine* main, bool opened, bool& firstPollMade, quint8 stateBlock);
