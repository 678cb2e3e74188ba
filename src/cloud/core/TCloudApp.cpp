#include "cloud/core/TCloudApp.h"

namespace {

// Keys and secrets are often pasted with a trailing line break or blanks;
// everything at or below the space character is cut from both ends.
QString trimControls(const QString& value)
{
    qsizetype first = 0;
    qsizetype last = value.size();
    while (first < last && value.at(first).unicode() <= 32)
        ++first;
    while (last > first && value.at(last - 1).unicode() <= 32)
        --last;
    return value.mid(first, last - first);
}

} // namespace

void TCloudApp::Assign(const TCloudApp* Source)
{
    if (!Source)
        return;
    FKey = Source->FKey;
    FSecret = Source->FSecret;
    FName = Source->FName;
    FCallBackURL = Source->FCallBackURL;
    FCallBackPort = Source->FCallBackPort;
}

void TCloudApp::SetSecret(const QString& Value)
{
    FSecret = trimControls(Value);
}

void TCloudApp::SetKey(const QString& Value)
{
    FKey = trimControls(Value);
}
