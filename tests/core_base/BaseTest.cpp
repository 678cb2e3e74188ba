/*
 * Exercises TCloudBase through gtest: default settings, trimming and copying of app data, the
 * connect sequence, token persistence, logging with token masking, progress events and the
 * data-source link. ScriptedService replaces the token test, refresh and auth hooks with scripted
 * answers and records their order, so each path through Connect shows up as a trace. Tests that
 * touch token storage point PersistTokens at an ini file in a QTemporaryDir and set its section
 * before saving or loading. Logging tests write either to the documents folder under the default
 * file name or to a path inside a temporary folder.
 */
#include "cloud/core/TCloudBase.h"
#include "platform/Exception.h"
#include "platform/MainThread.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A service whose token test and refresh follow a script, counting the calls.
class ScriptedService : public TCloudBase {
    Q_OBJECT
public:
    // TestTokens takes answers from the front, so a case needs one answer per token test it
    // expects.
    QList<bool> testAnswers; // one per TestTokens call; false when used up
    // Returned by every RefreshAccess call; nothing in the class changes it.
    bool refreshMakesValid = false;
    // The blank-key test checks that tests stays zero, which shows Connect stopped before any
    // token test.
    int tests = 0, refreshes = 0, auths = 0;
    // Hook names in call order, compared whole against each connect case's expected trace.
    QStringList trace;

    bool TestTokens() override
    {
        trace << "test";
        ++tests;
        // takeFirst shrinks the script, so a later Connect on the same object sees only the
        // remaining answers.
        return testAnswers.isEmpty() ? false : testAnswers.takeFirst();
    }
    bool RefreshAccess() override
    {
        trace << "refresh";
        ++refreshes;
        return refreshMakesValid;
    }
    void DoAuth() override
    {
        trace << "auth";
        ++auths;
        // Calls through to the base after recording, so the real auth step still runs; the
        // blank-key test relies on the exception coming from here.
        TCloudBase::DoAuth();
    }
    uint32_t GetVersionNr() override { return PackLong(PackWord(0, 1), PackWord(0, 2)); }
};

// Folder where a log file name without a folder part ends up, as the logging test checks.
QString documents()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace

// Pins every default of a fresh base object; the default log file name follows the class name, as
// the subclass check at the end shows.
TEST(CloudBase, StartsWithTheDocumentedSettings)
{
    TCloudBase base;
    EXPECT_EQ(base.Agent(), "Mozilla/5.001 (windows; U; NT4.0; en-US; rv:1.0) Gecko/25250101");
    EXPECT_TRUE(base.UseSSL());
    EXPECT_EQ(base.Port(), 0);
    EXPECT_FALSE(base.Logging());
    EXPECT_EQ(base.LogLevel(), llBasic);
    EXPECT_EQ(base.LogFileName(), "TCloudBase.LOG");
    EXPECT_EQ(base.Locale(), lcDefault);
    EXPECT_TRUE(base.DoProcessMessages());
    EXPECT_EQ(base.App()->CallBackPort(), 80);
    EXPECT_TRUE(base.App()->Key().isEmpty());
    EXPECT_EQ(base.PersistTokens()->Location(), plIniFile);
    EXPECT_TRUE(base.RequestParams().isEmpty());
    EXPECT_TRUE(base.Scopes().isEmpty());
    EXPECT_EQ(base.Version(), "1.1.3.5");
    EXPECT_EQ(base.LastError(), 0);

    // A subclass changes both the default log file name and the version text.
    ScriptedService service;
    EXPECT_EQ(service.LogFileName(), "ScriptedService.LOG");
    EXPECT_EQ(service.Version(), "2.0.1.0");
}

// SetApp copies key, name and callback port from the source, while the target keeps its own DevURL
// and does not take the source's Service.
TEST(CloudBase, AppTrimsKeyAndSecretAndAssignLeavesDevUrl)
{
    TCloudApp app;
    app.SetKey(" \t key\r\n");
    // Control characters at both ends are stripped like whitespace, while the inner space stays.
    app.SetSecret(QString(QChar(1)) + "s e" + QChar(31));
    EXPECT_EQ(app.Key(), "key");
    EXPECT_EQ(app.Secret(), "s e");

    TCloudApp source;
    source.SetKey("k");
    source.SetName("n");
    source.SetCallBackURL("http://127.0.0.1:8888");
    source.SetCallBackPort(8888);
    source.SetDevURL("dev");
    source.SetService("svc");
    TCloudBase base;
    base.App()->SetDevURL("mine");
    base.SetApp(&source);
    EXPECT_EQ(base.App()->Key(), "k");
    EXPECT_EQ(base.App()->Name(), "n");
    EXPECT_EQ(base.App()->CallBackPort(), 8888);
    // The DevURL set on the target before SetApp survives the assignment.
    EXPECT_EQ(base.App()->DevURL(), "mine");
    EXPECT_TRUE(base.App()->Service().isEmpty());
}

TEST(CloudBase, ConnectFollowsTheTokenTestRefreshAuthOrder)
{
    struct Case {
        QList<bool> answers;
        bool refreshValid;
        bool connected;
        QStringList trace;
    };
    // Answer true first: one test is enough. False, refresh valid, then true: connected after a
    // retest. Two falses: the retest still runs after a failed refresh, then auth, and Connect
    // returns false with no OnConnected event.
    const Case cases[] = {
        {{true}, false, true, {"test"}},
        {{false, true}, true, true, {"test", "refresh", "test"}},
        {{false, false}, false, false, {"test", "refresh", "test", "auth"}},
    };
    for (const Case& c : cases) {
        // A fresh service per case, since the answers are consumed and the counters and trace
        // would carry over.
        ScriptedService service;
        service.App()->SetKey("key");
        service.testAnswers = c.answers;
        service.refreshMakesValid = c.refreshValid;
        int connectedEvents = 0;
        service.SetOnConnected([&](QObject* sender) {
            // The event passes the service itself as sender.
            EXPECT_EQ(sender, &service);
            ++connectedEvents;
        });
        EXPECT_EQ(service.Connect(), c.connected);
        EXPECT_EQ(service.trace, c.trace);
        EXPECT_EQ(connectedEvents, c.connected ? 1 : 0);
    }
}

TEST(CloudBase, BlankKeyStopsConnectAndAuthBeforeTheStoreIsTouched)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("tokens.ini");
    ScriptedService service;
    service.App()->SetKey("   ");
    service.PersistTokens()->SetKey(ini);
    service.PersistTokens()->SetSection("TOKENS");
    // An in-memory token that must survive both failed calls, showing the tokens were neither
    // cleared nor reloaded.
    service.SetToken_Access("keep");
    // Unary plus turns each captureless lambda into a function pointer, so the braced list has a
    // single element type.
    for (auto call : {+[](ScriptedService& s) { s.Connect(); }, +[](ScriptedService& s) { s.DoAuth(); }}) {
        try {
            call(service);
            // Reached only if the call returned without throwing.
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), "Missing application key");
        }
    }
    EXPECT_EQ(service.tests, 0);
    EXPECT_EQ(service.Token_Access(), "keep");
    // No ini file means nothing was saved either.
    EXPECT_FALSE(QFile::exists(ini));
}

// With no hooks overridden, Connect clears the tokens in memory and in the store, reports no
// connection and returns false.
TEST(CloudBase, BaseConnectClearsTheStoredTokensAndStartsSignIn)
{
    QTemporaryDir dir;
    TCloudBase base;
    base.App()->SetKey("key");
    base.PersistTokens()->SetKey(dir.filePath("tokens.ini"));
    base.PersistTokens()->SetSection("TOKENS");
    base.SetToken_Access("access");
    base.SetToken_Refresh("refresh");
    // Writes both tokens to the ini file so that clearing them later can be observed.
    base.SaveTokens();
    bool connected = false;
    base.SetOnConnected([&](QObject*) { connected = true; });

    EXPECT_FALSE(base.Connect());
    EXPECT_FALSE(connected);
    EXPECT_TRUE(base.Token_Access().isEmpty());
    // A stale value that the following load must overwrite; the empty result shows the file now
    // holds empty tokens.
    base.SetToken_Access("stale");
    base.LoadTokens();
    EXPECT_TRUE(base.Token_Access().isEmpty());
    EXPECT_TRUE(base.Token_Refresh().isEmpty());
}

// The received event fires first, and the tokens are already saved when OnConnected fires.
TEST(CloudBase, ReceivedAccessTokenSavesThenConnects)
{
    QTemporaryDir dir;
    TCloudBase base;
    base.PersistTokens()->SetKey(dir.filePath("tokens.ini"));
    base.PersistTokens()->SetSection("TOKENS");
    base.SetToken_Access("fresh");
    QStringList order;
    base.SetOnReceivedAccessToken([&](QObject*) { order << "received"; });
    base.SetOnConnected([&](QObject*) {
        TCloudBase probe;
        // The probe takes base's store settings, so its LoadTokens reads the file base just wrote.
        probe.PersistTokens()->Assign(base.PersistTokens());
        probe.LoadTokens();
        order << "connected:" + probe.Token_Access();
    });
    base.DoReceivedAccessToken();
    EXPECT_EQ(order, QStringList({"received", "connected:fresh"}));
}

TEST(CloudBase, LogLinesCarryTheTimeStampAndGoToTheDocumentsFolder)
{
    QTemporaryDir dir;
    ScriptedService service;
    // Logging is off by default, so this line creates no file.
    service.WriteLog("not written");
    EXPECT_FALSE(QFile::exists(documents() + "/ScriptedService.LOG"));

    service.SetLogging(true);
    service.WriteLog("first");
    service.WriteLog("second");
    QFile log(documents() + "/ScriptedService.LOG");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Each line ends in CR LF, so splitting on LF leaves a CR at the end of each part and an empty
    // last part: two writes give three parts.
    const QList<QByteArray> lines = log.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3);
    // Eight digits, T, six digits, a colon, then the message and the trailing CR.
    const QRegularExpression line("^\\d{8}T\\d{6}:(first|second)\\r$");
    EXPECT_TRUE(line.match(QString::fromLatin1(lines[0])).hasMatch()) << lines[0].constData();
    EXPECT_TRUE(line.match(QString::fromLatin1(lines[1])).hasMatch()) << lines[1].constData();
    EXPECT_TRUE(lines[2].isEmpty());

    // A name with a folder part is used as it is.
    service.SetLogFileName(dir.filePath("x.log"));
    service.WriteLog("here");
    EXPECT_TRUE(QFile::exists(dir.filePath("x.log")));
    // An empty name switches the log off; an unwritable one drops the line quietly.
    service.SetLogFileName(QString());
    // An empty name makes LogActive false even though Logging is still switched on.
    EXPECT_FALSE(service.LogActive());
    service.SetLogFileName(dir.filePath("missing/folder/x.log"));
    // The test only requires that this call returns without throwing.
    service.WriteLog("dropped");
}

// Token values in query strings, JSON fields and Authorization headers, and secrets in form
// bodies, must be masked, while the fields next to them stay intact.
TEST(CloudBase, LogNeverHoldsTokensInClear)
{
    QTemporaryDir dir;
    TCloudBase base;
    base.SetLogging(true);
    base.SetLogFileName(dir.filePath("secret.log"));
    base.WriteLog("HTTPS GET: https://h/files/1?alt=media&access_token=ya29.SECRET1&x=1");
    // The escaped quote inside the refresh token value checks masking of a JSON string that
    // contains escapes.
    base.WriteLog("HTTPS POST RESULT:{\"access_token\": \"sl.SECRET2\", \"token_type\": \"bearer\", "
                  "\"refresh_token\":\"SECRET3\\\"q\"}");
    base.WriteLog("code=SECRET4&grant_type=authorization_code&client_secret=SECRET5");
    base.WriteLog("Authorization: Bearer sl.SECRET6");
    QFile log(dir.filePath("secret.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_FALSE(text.contains("SECRET")) << text.constData();
    // A masked value reads *** and the following query parameter is kept.
    EXPECT_TRUE(text.contains("access_token=***&x=1"));
    // Fields that are not secret keep their exact spacing.
    EXPECT_TRUE(text.contains("\"token_type\": \"bearer\""));
    EXPECT_TRUE(text.contains("grant_type=authorization_code"));
}

TEST(CloudBase, WriteLogStreamLogsTheWholeStreamAndLeavesItAtTheEnd)
{
    QTemporaryDir dir;
    TCloudBase base;
    base.SetLogging(true);
    base.SetLogFileName(dir.filePath("s.log"));
    QFile content(dir.filePath("content"));
    ASSERT_TRUE(content.open(QIODevice::ReadWrite));
    content.write("abc\x01" "def");
    // Starting mid-stream shows that the logged bytes come from the start, not from the current
    // position.
    content.seek(2);
    base.WriteLogStream("P:", &content);
    // 7 is the full size: abc, one control byte, def.
    EXPECT_EQ(content.pos(), 7);
    QFile log(dir.filePath("s.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The prefix follows the timestamp colon, and the raw bytes, control byte included, come
    // before CR LF.
    EXPECT_TRUE(log.readAll().endsWith(":P:abc\x01" "def\r\n"));
}

TEST(CloudBase, ProgressReportsPumpTheEventLoopOnlyWhenAsked)
{
    TCloudBase base;
    QList<int64_t> positions;
    base.SetOnUploadProgress([&](QObject*, const QString& name, int64_t position, int64_t total) {
        EXPECT_EQ(name, "f");
        EXPECT_EQ(total, 10);
        positions << position;
    });
    bool ran = false;
    // A queued main-thread task; it only runs if a progress call pumps the event loop.
    mainthread::post([&] { ran = true; });
    base.SetDoProcessMessages(false);
    base.DoUploadProgress("f", 4, 10);
    // With processing off, the handler still fires but the queued task keeps waiting.
    EXPECT_FALSE(ran);
    base.SetDoProcessMessages(true);
    base.DoUploadProgress("f", 10, 10);
    EXPECT_TRUE(ran);
    EXPECT_EQ(positions, QList<int64_t>({4, 10}));
}

TEST(CloudBase, BrowserEmulationIsWrittenForTheExecutable)
{
    TCloudBase base;
    base.SetBrowserEmulation();
    // The value sits under the per-user feature-control key, named after the executable's file
    // name without its folder.
    const auto value = registry().readDword(
        RegistryHive::CurrentUser,
        "\\Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION",
        QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, 11000u);
}

TEST(CloudBase, RemovedDataSourceIsForgotten)
{
    TCloudBase base;
    auto* source = new TTokenDataSource();
    base.PersistTokens()->SetDataSource(source);
    EXPECT_EQ(base.PersistTokens()->DataSource(), source);
    // Deleting the source must clear the store's pointer, so DataSource() reads null instead of a
    // dangling address.
    delete source;
    EXPECT_EQ(base.PersistTokens()->DataSource(), nullptr);
}

#include "BaseTest.moc"
