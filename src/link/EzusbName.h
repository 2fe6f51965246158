#pragma once
// The adaptor names "Ezusb-0".."Ezusb-9" are shared out among running
// programs: a program claims the first name whose lock file in the user's
// runtime folder it can lock (flock, exclusive).  The lock lasts while the
// file stays open and goes with the process when it dies.

#include <QString>

constexpr int kEzusbNames = 10;

// The lock file of a name.
QString EzusbLockPath(const QString& folder, int n);
// Tries the names from 0 up; returns the claimed number with its open lock
// descriptor in fd, or -1 when every name is held (fd = -1).  Throws
// std::runtime_error when the folder cannot hold lock files.
int ClaimEzusbName(const QString& folder, int& fd);
// Gives a claimed name back.
void ReleaseEzusbName(int& fd);
