/*
 * Implements the base component's connect protocol, event firing, version text and log writer.
 * Connect checks the application key, loads and tests the tokens, and tries one refresh. It then
 * either fires OnConnected or falls through to DoAuth, which clears and saves the tokens; services
 * override the test, refresh and sign-in steps. Progress events also run pending main-thread
 * events, at a rate limited by pumpMessages. Each log line opens the file anew, gets a time stamp,
 * has its token values masked and is appended.
 */
#include "cloud/core/TCloudBase.h"

#include "cloud/core/CurlPool.h"
#include "platform/Exception.h"
#include "platform/MainThread.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>

namespace {

const char* const kInitialAgent = "Mozilla/5.001 (windows; U; NT4.0; en-US; rv:1.0) Gecko/25250101";

// Connect and DoAuth both call this, so they fail the same way before any token is touched.
[[noreturn]] void missingKey()
{
    throw Exception(QStringLiteral("Missing application key"));
}

} // namespace

TCloudBase::TCloudBase(QObject* AOwner)
    : QObject(AOwner),
      FPersistTokens(std::make_unique<TPersistTokens>()),
      FAgent(QString::fromLatin1(kInitialAgent)),
      FCaBundle(qEnvironmentVariable("ORV_CA_BUNDLE"))
{
}

// Defined here, where CurlPool is a complete type, so the unique_ptr member can destroy it.
TCloudBase::~TCloudBase() = default;

QString TCloudBase::GetExtraData()
{
    return QString();
}

void TCloudBase::SetExtraData(const QString&)
{
}

void TCloudBase::DoConnected()
{
    if (FOnConnected)
        FOnConnected(this);
}

// The handler sees the new tokens before they are saved, and OnConnected fires only after
// SaveTokens.
void TCloudBase::DoReceivedAccessToken()
{
    if (FOnReceivedAccessToken)
        FOnReceivedAccessToken(this);
    SaveTokens();
    DoConnected();
}

void TCloudBase::DoAccessDenied()
{
    if (FOnAccessDenied)
        FOnAccessDenied(this);
}

void TCloudBase::DoDownloadProgress(const QString& FileName, int64_t Position, int64_t Total)
{
    if (FOnDownloadProgress)
        FOnDownloadProgress(this, FileName, Position, Total);
    if (FDoProcessMessages)
        pumpMessages();
}

void TCloudBase::DoUploadProgress(const QString& FileName, int64_t Position, int64_t Total)
{
    if (FOnUploadProgress)
        FOnUploadProgress(this, FileName, Position, Total);
    if (FDoProcessMessages)
        pumpMessages();
}

void TCloudBase::pumpMessages()
{
    // An invalid timer means no pump has run yet, so the first call always pumps; later calls pump
    // at most once per 10 ms.
    if (FLastPump.isValid() && FLastPump.elapsed() < 10)
        return;
    mainthread::processMessages();
    FLastPump.start();
}

uint32_t TCloudBase::GetVersionNr()
{
    return PackLong(PackWord(5, 3), PackWord(1, 1));
}

TCloudApp* TCloudBase::CreateCloudApp()
{
    return new TCloudApp();
}

bool TCloudBase::TestTokens()
{
    return false;
}

bool TCloudBase::RefreshAccess()
{
    return false;
}

bool TCloudBase::Connect()
{
    if (App()->Key().isEmpty())
        missingKey();
    LoadTokens();
    // A failed test gets one refresh and a second test. The result of RefreshAccess is ignored;
    // only the retest decides.
    bool ok = TestTokens();
    if (!ok) {
        RefreshAccess();
        ok = TestTokens();
    }
    if (ok) {
        DoConnected();
        return true;
    }
    // Interactive sign-in takes over, and false tells the caller that OnConnected has not fired.
    DoAuth();
    return false;
}

void TCloudBase::DoAuth()
{
    if (App()->Key().isEmpty())
        missingKey();
    // The tokens are emptied and saved before sign-in, so stale ones are not loaded again.
    ClearTokens();
}

void TCloudBase::Logout()
{
}

void TCloudBase::LoginResponse(const QStringList&)
{
}

TCloudApp* TCloudBase::App()
{
    // Made on first use rather than in the constructor, where a service's
    // CreateCloudApp could not be reached yet.
    if (!FApp) {
        FApp.reset(CreateCloudApp());
        // Port 80 is only the default for a fresh app object; SetApp's Assign overwrites it.
        FApp->SetCallBackPort(80);
    }
    return FApp.get();
}

QString TCloudBase::LogFileName() const
{
    // The flag lets an explicit empty name stick instead of falling back to the class name, and an
    // empty name turns LogActive off.
    if (FLogFileNameSet)
        return FLogFileName;
    return QString::fromLatin1(metaObject()->className()) + QStringLiteral(".LOG");
}

void TCloudBase::SetLogFileName(const QString& Value)
{
    FLogFileName = Value;
    FLogFileNameSet = true;
}

QString TCloudBase::Version()
{
    const uint32_t nr = GetVersionNr();
    return QStringLiteral("%1.%2.%3.%4").arg(nr >> 24).arg((nr >> 16) & 0xFF).arg((nr >> 8) & 0xFF).arg(nr & 0xFF);
}

namespace {

QString logPath(const QString& name)
{
    // A name with a separator or a drive colon is used as a path as it stands. A bare name goes
    // into the documents folder, or stays relative when that folder is unknown.
    if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char(':')))
        return name;
    const QString documents = GetDocumentsFolder();
    return documents.isEmpty() ? name : documents + QLatin1Char('/') + name;
}

// Opens the log for one line: appended to, or created when it cannot be.
bool openLog(QFile& file)
{
    // When appending fails, the second open creates the file, emptying one that exists.
    return file.open(QIODevice::Append) || file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

// Tokens, codes and secrets travel in query strings and JSON replies; the log
// keeps the name of each and hides its value.
QString hideSecrets(const QString& text)
{
    static const QRegularExpression query(
        QStringLiteral("((?:^|[?&\\s])(?:access_token|refresh_token|code|client_secret|oauth_token|oauth_token_secret|"
                       "oauth_verifier)=)[^&#\\s]*"));
    static const QRegularExpression json(
        QStringLiteral("(\"(?:access_token|refresh_token|client_secret|code|id_token|oauth_token_secret)\"\\s*:"
                       "\\s*\")(?:[^\"\\\\]|\\\\.)*\""));
    static const QRegularExpression bearer(QStringLiteral("(Bearer )[A-Za-z0-9._~+/=-]+"));
    QString hidden = text;
    // For example, "?code=abc&x=1" becomes "?code=***&x=1", because group 1 keeps the name and the
    // "=".
    hidden.replace(query, QStringLiteral("\\1***"));
    hidden.replace(json, QStringLiteral("\\1***\""));
    hidden.replace(bearer, QStringLiteral("\\1***"));
    return hidden;
}

QByteArray stampPrefix()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1() + ':';
}

void writeOrRaise(QFile& file, const QByteArray& bytes)
{
    // A short write raises, whereas a log that cannot be opened is skipped silently.
    if (file.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Cannot write to log file %1. %2").arg(file.fileName(), file.errorString()));
}

} // namespace

void TCloudBase::WriteLog(const QString& Text)
{
    if (!LogActive())
        return;
    QFile file(logPath(LogFileName()));
    if (!openLog(file))
        return;
    writeOrRaise(file, stampPrefix() + hideSecrets(Text).toLocal8Bit() + "\r\n");
}

void TCloudBase::WriteLogStream(const QString& Prefix, QIODevice* Stream)
{
    if (!Stream)
        return;
    Stream->seek(0);
    if (!LogActive()) {
        // The stream is left at its end on every path, logged or not, so callers see the same
        // position either way.
        Stream->seek(Stream->size());
        return;
    }
    QFile file(logPath(LogFileName()));
    if (!openLog(file)) {
        Stream->seek(Stream->size());
        return;
    }
    // Copied in blocks: a downloaded file may be far larger than memory allows.
    writeOrRaise(file, stampPrefix() + Prefix.toLocal8Bit());
    QByteArray block;
    while (!(block = Stream->read(1 << 20)).isEmpty())
        writeOrRaise(file, block);
    writeOrRaise(file, "\r\n");
}

void TCloudBase::SetBrowserEmulation()
{
    const QString key =
        QStringLiteral("\\Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION");
    IRegistry& store = registry();
    store.createKey(RegistryHive::CurrentUser, key);
    // Writes the value under the running executable's file name, in the current user's key that
    // was created just before.
    store.writeDword(RegistryHive::CurrentUser, key,
                     QFileInfo(QCoreApplication::applicationFilePath()).fileName(), 11000);
}
