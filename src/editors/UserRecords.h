#pragma once
// What the pages with a user table share around the access-code editor: a
// user's records kept as the editor found them, the check that the users
// keep an administrator, and the refusal of a change that would leave none
// (the kept records go back, or a whole write would take the change to the
// device).

#include "protocol/Records.h"

#include <QByteArray>

class TPageHost;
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
    // The kept bytes back into their slots (nothing into a null slot or from
    // a record that was not there).
    void RestoreTo(const TUserSlots& where) const;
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

// The change applied to the user is refused for want of an administrator:
// a beep and the message; when the kept records are that user's they go
// back, and an access-code editor shown for them shows them again, its node
// the user's name.
void RefuseUserChange(TSessionEngine* main, TPageHost* host, const TUserRecords& kept, int user,
                      const TUserSlots& where);
