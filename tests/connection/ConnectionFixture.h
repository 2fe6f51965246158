/*
 * Replaces the program's dialog hooks with lambdas that record what would have been shown and
 * return prepared answers, so forms can be driven without a user. Test data starts as a Header and
 * some Rows, which WriteProfile turns into file bytes under the places folder for a form to load.
 * The hooks are static and capture the fixture, so they are set in the constructor and cleared in
 * the destructor. A test sets OnExec and Answers before it triggers the action that opens a
 * dialog.
 */
#pragma once
// Shared set-up of the connection and profile tests: a temporary places
// folder and settings file, and scripted answers for every dialog.

#include "app/engine/Settings.h"
#include "connection/DialogHooks.h"
#include "connection/RemoteProfile.h"

#include <QByteArray>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

struct ConnectionFixture : ::testing::Test
{
    QTemporaryDir temp;
    QString places;
    QStringList Messages;       // information and error boxes
    // Filled together with Messages, so equal indexes describe the same box.
    QList<TBoxKind> Kinds;
    QStringList Questions;
    std::deque<bool> Answers;   // Yes/No answers in order; then DefaultAnswer
    bool DefaultAnswer = true;
    int Beeps = 0;
    // Answers a modal dialog; by default every dialog is cancelled.
    std::function<int(QDialog&)> OnExec;
    int Execs = 0;

    ConnectionFixture()
    {
        places = temp.path() + "/Places";
        QDir().mkpath(places);
        UseSettingsFile(temp.path() + "/settings.ini");
        TDialogHooks::Exec = [this](QDialog& d) {
            // Counted before the answer is chosen, so a cancelled dialog counts too; an unchanged
            // value proves that nothing opened.
            ++Execs;
            return OnExec ? OnExec(d) : int(QDialog::Rejected);
        };
        TDialogHooks::Message = [this](TBoxKind kind, const QString& text) {
            Kinds << kind;
            Messages << text;
        };
        TDialogHooks::Question = [this](const QString& text) {
            Questions << text;
            // An exhausted queue is no failure: with Answers = {false}, the first question gets No
            // and the second gets DefaultAnswer.
            if (Answers.empty())
                return DefaultAnswer;
            const bool a = Answers.front();
            Answers.pop_front();
            return a;
        };
        TDialogHooks::Beep = [this] { ++Beeps; };
    }
    ~ConnectionFixture() override
    {
        // The lambdas hold this fixture's address, so a hook left set would call into a destroyed
        // object. The temporary folder is still there at this point, because members are destroyed
        // after this body.
        TDialogHooks::Exec = nullptr;
        TDialogHooks::Message = nullptr;
        TDialogHooks::Question = nullptr;
        TDialogHooks::Beep = nullptr;
        UseSettingsFile(QString());
    }

    QString PathOf(const QString& name) const { return places + "/" + name + NetworkProfile::Extension(); }

    // A file that can't be opened gives the same empty result as an empty file.
    static QByteArray ReadBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void WriteBytes(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        // A failed ASSERT leaves just this helper; the calling test runs on, already marked as
        // failed.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A header of a network of the given kind and port.
    static TRemoteInfo Header(int linkKind, int port, int objectNumber = 0)
    {
        TRemoteInfo h;
        h.RetranslatorAddress = 12;
        // Tests expect 111 and 222 again as the codes of newly added devices.
        h.SetSystemId(4321);
        h.AccessCode = 111;
        h.RemoteAccessCode = 222;
        h.ObjectNumber = objectNumber;
        h.LinkKind = linkKind;
        h.Port = port;
        h.ConfiguratorAddress = 4000;
        return h;
    }
    static TRemoteDeviceRow Row(const QString& number, const QString& name, quint32 code = 1, qint32 type = 2,
                                const QString& description = QString(), quint32 remote = 2)
    {
        TRemoteDeviceRow r;
        r.NumberText = number;
        r.Name = name;
        r.AccessCode = code;
        r.TypeIndex = type;
        // Derived from the index so that the two type fields agree.
        r.TypeName = NetworkProfile::TypeNameOf(type);
        r.Description = description;
        r.RemoteAccessCode = remote;
        return r;
    }
    void WriteProfile(const QString& name, const TRemoteInfo& header, const QList<TRemoteDeviceRow>& rows)
    {
        WriteBytes(PathOf(name), NetworkProfile::Build(header, rows, header.LinkKind == LinkUdp));
    }
};
