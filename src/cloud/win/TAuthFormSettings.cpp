/*
 * Builds the sign-in window settings with their default values, and copies caption and size from
 * another settings object.
 */
#include "cloud/win/TAuthFormSettings.h"

TAuthFormSettings::TAuthFormSettings(QObject* AOwner) : QObject(AOwner)
{
}

void TAuthFormSettings::Assign(const QObject* Source)
{
    if (const auto* settings = qobject_cast<const TAuthFormSettings*>(Source)) {
        FWidth = settings->FWidth;
        FHeight = settings->FHeight;
        FCaption = settings->FCaption;
    }
}
