#include "link/ComSearcher.h"

const QByteArray TComSearcher::IdentityProbe("\x1B\xD0\x04\x07\x00\x00\xE9\xFE", 8);

TComSearcher::TComSearcher(const QString& portName, const QString& devicePath, QObject* parent)
    : QObject(parent), portName_(portName), devicePath_(devicePath)
{
}

TComSearcher::~TComSearcher() = default;

void TComSearcher::Start() { Finish(false); }

void TComSearcher::Finish(bool found)
{
    if (!found)
        portName_.clear();
    if (auto hook = OnFound)
        hook(this);
    deleteLater();
}
