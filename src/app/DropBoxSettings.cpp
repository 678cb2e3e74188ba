/*
 * Applies fixed settings to a Dropbox component: a user agent, logging on, a 900 by 600
 * authorization window, English, overwriting uploads, root mode and no external browser.
 */
#include "app/DropBoxSettings.h"

#include "cloud/dropbox/TDuvDropBox.h"

void ApplyDropBoxSettings(TDuvDropBox& DuvDropBox1)
{
    DuvDropBox1.SetAgent(QStringLiteral("Mozilla/5.001 (windows; U; NT4.0; en-US; rv:1.0) Gecko/25250101"));
    DuvDropBox1.SetLogging(true);
    DuvDropBox1.AuthFormSettings()->SetCaption(QStringLiteral("Authorize"));
    DuvDropBox1.AuthFormSettings()->SetWidth(900);
    DuvDropBox1.AuthFormSettings()->SetHeight(600);
    DuvDropBox1.SetLanguage(dlEnglish);
    DuvDropBox1.SetUploadMode(umOverwrite);
    DuvDropBox1.SetMode(dmRoot);
    DuvDropBox1.SetExternalBrowser(false);
}
