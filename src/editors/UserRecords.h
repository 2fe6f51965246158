#pragma once
// What the pages with a user table share around the access-code editor: a
// user's records kept as the editor found them, the check that the users
// keep an administrator, and the refusal of a user write that would leave
// none (the edit stays in the image for a later write).

#include "protocol/Records.h"

#include <QByteArray>

class TSessionEngine;

// Where one user's records lie in a page's image (null where there is none).
struct TUserSlots
{
    quint8* Record = nullptr;  // UserRecord
    quint8* Name = nullptr;    // NameSlot
    quint8* Mask = nullptr;    // the two-byte partition mask
};

// A user's records as the access-code editor found them.
struct TUserRecords
{
    int User = -1;
    QByteArray Record, Name, Mask;

    static TUserRecords Take(int user, const TUserSlots& where);
};

inline constexpr const char* kNoAdministratorText =
    "Невозможно произвести запись конфигурации, так как\n"
    "нет ни одного активного кода доступа с уровнем\n"
    "администратора. Задайте хотя-бы один код и повторите\n"
    "попытку.";

// Users 1 .. count - 1 include an administrator with a keypad code or a key.
template <class UserAt>
bool AnyAdministrator(int count, UserAt user)
{
    constexpr int kAdministrator = 8;
    for (int u = 1; u < count; ++u) {
        const UserRecord r = user(u);
        if (r.KeypadCode() != 0 && r.CodeLevel() == kAdministrator)
            return true;
        if (r.KeyLevel() == kAdministrator && r.KeyCode() != 0)
            return true;
    }
    return false;
}

// The write of a user's applied change is refused for want of an
// administrator: a beep and the message.  The change itself stays in the
// image and on screen; the next user write or whole write takes it along.
void RefuseUserChange(TSessionEngine* main);
