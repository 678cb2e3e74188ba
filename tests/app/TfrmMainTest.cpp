/*
 * Tests TfrmMain directly on the in-memory storage. Connect accepts only cloud type "D", stores
 * the caller's tokens before connecting, and ignores a second call. File operations need a
 * connection, write progress lines to the memo, and turn component exceptions into a memo line
 * plus an exceptions file. A parameterized table fixes which folders an upload creates and where
 * the file lands for each cloud path.
 */
#include "ControllerFixture.h"

#include "platform/Exception.h"

using Controller = ControllerFixture;

namespace {
const QString kNotConnected = QStringLiteral("No está conectado al repositorio correspondiente");
}

TEST_F(Controller, ConnectStoresTheCallersTokensFirstAndReadsBackWhatTheComponentSaved)
{
    // Empty tokens replace stored ones: that is how a caller forces a new sign-in.
    registry().writeString(RegistryHive::CurrentUser, QStringLiteral(".\\DTOKENS.INI\\TOKENS"),
                           QStringLiteral("ACCESS_TOKEN"), QStringLiteral("old"));
    storage.signInSucceeds = true;
    // The key is passed with a leading space and a trailing tab, and the assertions show it
    // arrives trimmed, while the secret arrives as given.
    frmMain.Connect(QStringLiteral("D"), QStringLiteral(" key\t"), QStringLiteral("secret"), QString(), QString());

    EXPECT_TRUE(frmMain.Connected());
    EXPECT_EQ(storage.App()->Key(), QStringLiteral("key"));
    EXPECT_EQ(storage.App()->Secret(), QStringLiteral("secret"));
    EXPECT_EQ(frmMain.AccessToken(), storage.signInAccessToken);
    EXPECT_EQ(frmMain.AuthToken(), QStringLiteral("signed-in-code"));
    EXPECT_EQ(memo.lines(), QStringList{QStringLiteral("Conectando...")});
    EXPECT_EQ(storage.PersistTokens()->Location(), plRegistry);
}

TEST_F(Controller, ConnectIgnoresOtherServicesAndASecondConnect)
{
    // Only an exact "D" is accepted. Lower case, another letter, empty and a leading space are
    // each refused before anything is logged, called or stored.
    for (const char* cloudType : {"d", "G", "", " D"}) {
        frmMain.Connect(QString::fromLatin1(cloudType), QStringLiteral("key"), QStringLiteral("s"),
                        QStringLiteral("x"), QStringLiteral("y"));
        EXPECT_FALSE(frmMain.Connected()) << cloudType;
    }
    EXPECT_TRUE(memo.lines().isEmpty());
    EXPECT_TRUE(storage.calls.isEmpty());
    EXPECT_EQ(storedToken("ACCESS_TOKEN"), QString()); // nothing written either

    connect();
    storage.calls.clear();
    // While connected, Connect with new arguments calls nothing, adds no memo line and leaves the
    // stored token as it was.
    frmMain.Connect(QStringLiteral("D"), QStringLiteral("other"), QStringLiteral("s"), QStringLiteral("new"),
                    QStringLiteral("new"));
    EXPECT_TRUE(storage.calls.isEmpty());
    EXPECT_EQ(memo.lines().size(), 1);
    EXPECT_EQ(storedToken("ACCESS_TOKEN"), QStringLiteral("good"));
}

TEST_F(Controller, ConnectFailuresReachTheCallerAfterTheTokensWereStored)
{
    // The empty application key makes the component throw, yet the tokens were written first and
    // stay in the registry.
    EXPECT_THROW(frmMain.Connect(QStringLiteral("D"), QString(), QString(), QStringLiteral("t"), QStringLiteral("c")),
                 Exception);
    EXPECT_EQ(storedToken("ACCESS_TOKEN"), QStringLiteral("t"));
    EXPECT_EQ(storedToken("AUTH_TOKEN"), QStringLiteral("c"));
    EXPECT_FALSE(frmMain.Connected());
}

TEST_F(Controller, ClosingTheSignInWindowDisconnectsTheComponentButKeepsTheFlag)
{
    // With no accepted token and no successful sign-in, the component fires its sign-in-closed
    // event, and the controller responds by disconnecting it once.
    frmMain.Connect(QStringLiteral("D"), QStringLiteral("key"), QString(), QString(), QString());
    EXPECT_EQ(storage.disconnects, 1);
    EXPECT_FALSE(frmMain.Connected());
    connect();
    // Firing the same handler after a connection does not clear Connected.
    frmMain.DuvDropBox1AuthFormClose(&storage);
    EXPECT_TRUE(frmMain.Connected());
}

TEST_F(Controller, FileOperationsWhileNotConnectedOnlyWriteTheMemoLine)
{
    storage.addFile(QStringLiteral("/Docs/a.txt"), "x");
    const QString local = localFile(QStringLiteral("a.txt"));
    EXPECT_EQ(frmMain.OrvUploadFile(QStringLiteral("Docs"), local), QString());
    EXPECT_EQ(frmMain.OrvDownloadFile(QStringLiteral("Docs"), dir.filePath(QStringLiteral("b.txt"))), QString());
    EXPECT_EQ(frmMain.OrvGetLinkFile(QStringLiteral("Docs"), QStringLiteral("a.txt")), QString());
    EXPECT_EQ(frmMain.OrvDeleteFile(QStringLiteral("Docs"), QStringLiteral("a.txt")), QString());
    // Each call writes one not-connected line. There is no component call and no exceptions file,
    // since nothing threw.
    EXPECT_EQ(memo.lines(), QStringList(4, kNotConnected));
    EXPECT_TRUE(storage.calls.isEmpty());
    EXPECT_FALSE(QFile::exists(exceptionsFile()));
}

// Where the upload lands, whatever exists beforehand.
struct UploadCase {
    const char* existing;  // folders present before, ";"-separated
    const char* cloudPath;
    const char* expectRet; // empty: no upload
    const char* expectStoredAt;
    const char* expectCreated; // ";"-separated
};

void PrintTo(const UploadCase& c, std::ostream* os)
{
    *os << "upload to \"" << c.cloudPath << "\" with folders \"" << c.existing << "\"";
}

class UploadTable : public ControllerFixture, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(UploadTable, StoresTheFileInTheFolderTheCloudPathNames)
{
    const UploadCase& c = GetParam();
    // Existing folders are added before connect() so the storage starts with them; an empty string
    // adds none.
    for (const QString& folder : QString::fromUtf8(c.existing).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        storage.addFolder(folder);
    connect();
    const QString local = localFile(QStringLiteral("up/report.pdf"), "pdf bytes");

    const QString ret = frmMain.OrvUploadFile(QString::fromUtf8(c.cloudPath), local);

    EXPECT_EQ(ret, QString::fromUtf8(c.expectRet));
    // createdFolders holds each CreateFolder path in the spelling the storage built, so the order
    // and letter case of the created levels are part of the check.
    EXPECT_EQ(storage.createdFolders, QString::fromUtf8(c.expectCreated).split(QLatin1Char(';'), Qt::SkipEmptyParts));
    // When no location is expected, the test checks only that Upload was never called.
    if (*c.expectStoredAt) {
        EXPECT_EQ(storage.content(QString::fromUtf8(c.expectStoredAt)), QByteArray("pdf bytes"));
        EXPECT_TRUE(memo.lines().contains(QStringLiteral("Subiendo el archivo...")));
    } else {
        EXPECT_FALSE(storage.calls.contains(QStringLiteral("Upload")));
    }
}

// With nothing present, "Docs\2020" creates "/Docs" and then "/Docs/2020". With "/docs" present,
// "DOCS\New" reuses it and creates only "/DOCS/New". "Docs\" followed by nothing creates "/Docs"
// but uploads nothing. An empty path, or one with a leading backslash, creates and uploads
// nothing. Cases are named by index because the paths hold characters gtest does not allow in
// names.
INSTANTIATE_TEST_SUITE_P(
    Paths, UploadTable,
    ::testing::Values(
        UploadCase{"", "Docs\\2020", "Docs\\2020\\report.pdf", "/Docs/2020/report.pdf", "/Docs;/Docs/2020"},
        UploadCase{"/Docs/2020", "Docs\\2020", "Docs\\2020\\report.pdf", "/Docs/2020/report.pdf", ""},
        UploadCase{"/docs", "DOCS\\New", "DOCS\\New\\report.pdf", "/docs/New/report.pdf", "/DOCS/New"},
        // Below a folder found two levels deep, the new level still goes in the right place.
        UploadCase{"/A/B", "A\\B\\C\\D", "A\\B\\C\\D\\report.pdf", "/A/B/C/D/report.pdf", "/A/B/C;/A/B/C/D"},
        UploadCase{"", "Año\\Ünï", "Año\\Ünï\\report.pdf", "/Año/Ünï/report.pdf", "/Año;/Año/Ünï"},
        // No target folder obtained: nothing uploaded, empty result.
        UploadCase{"", "", "", "", ""},
        UploadCase{"", "\\Docs", "", "", ""},
        UploadCase{"", "Docs\\", "", "", "/Docs"}),
    [](const ::testing::TestParamInfo<UploadCase>& info) { return std::to_string(info.index); });

TEST_F(Controller, UploadIntoAFileOrOfAMissingLocalFileReportsNothingStored)
{
    // A cloud file sits where the target folder would be, so the first upload stores nothing and
    // leaves that file's bytes as they were. The second upload fails because its local file does
    // not exist.
    storage.addFile(QStringLiteral("/Docs/notes.txt"), "n");
    connect();
    EXPECT_EQ(frmMain.OrvUploadFile(QStringLiteral("Docs\\notes.txt"), localFile(QStringLiteral("x.txt"))), QString());
    EXPECT_EQ(storage.content(QStringLiteral("/Docs/notes.txt")), QByteArray("n"));
    EXPECT_EQ(frmMain.OrvUploadFile(QStringLiteral("Docs"), dir.filePath(QStringLiteral("missing.txt"))), QString());
    EXPECT_FALSE(storage.exists(QStringLiteral("/Docs/missing.txt")));
}

TEST_F(Controller, DownloadWritesTheFileAndCreatesOneMissingFolderLevel)
{
    storage.addFile(QStringLiteral("/Docs/2020/a.txt"), "cloud bytes");
    // This folder is named like a file, so a download of "sub.txt" finds a folder.
    storage.addFolder(QStringLiteral("/Docs/2020/sub.txt"));
    connect();

    const QString target = dir.filePath(QStringLiteral("new/a.txt"));
    // The missing local folder "new" is created, and the target path comes back as the result.
    EXPECT_EQ(frmMain.OrvDownloadFile(QStringLiteral("Docs\\2020"), target), target);
    EXPECT_EQ(fileText(target), QStringLiteral("cloud bytes"));
    EXPECT_TRUE(memo.lines().contains(QStringLiteral("Bajando el archivo...")));

    const int lines = int(memo.lines().size());
    // In the cloud "sub.txt" is a folder and "Docs" holds no "a.txt", so both calls return empty.
    EXPECT_EQ(frmMain.OrvDownloadFile(QStringLiteral("Docs\\2020"), dir.filePath(QStringLiteral("sub.txt"))), QString());
    EXPECT_EQ(frmMain.OrvDownloadFile(QStringLiteral("Docs"), dir.filePath(QStringLiteral("a.txt"))), QString());
    EXPECT_EQ(memo.lines().size(), lines); // a folder or a missing file: no line

    // Two missing levels: the download itself fails, and says so.
    EXPECT_EQ(frmMain.OrvDownloadFile(QStringLiteral("Docs\\2020"), dir.filePath(QStringLiteral("x/y/a.txt"))), QString());
}

TEST_F(Controller, GetLinkFindsCloudFileNamesOnly)
{
    storage.addFile(QStringLiteral("/Docs/a.txt"), "x");
    storage.addFolder(QStringLiteral("/Docs/dir"));
    connect();
    EXPECT_EQ(frmMain.OrvGetLinkFile(QStringLiteral("Docs"), QStringLiteral("a.txt")),
              QStringLiteral("https://share.example/Docs/a.txt"));
    // A folder name, or a local path given in place of a cloud name, gives no link.
    EXPECT_EQ(frmMain.OrvGetLinkFile(QStringLiteral("Docs"), QStringLiteral("dir")), QString());
    EXPECT_EQ(frmMain.OrvGetLinkFile(QStringLiteral("Docs"), QStringLiteral("/home/u/a.txt")), QString());
}

TEST_F(Controller, DeleteReportsTheDeletedPathOnlyWhenTheComponentDeletedIt)
{
    storage.addFile(QStringLiteral("/Docs/a.txt"), "x");
    storage.addFile(QStringLiteral("/Docs/dir/inner.txt"), "y");
    connect();
    EXPECT_EQ(frmMain.OrvDeleteFile(QStringLiteral("Docs"), QStringLiteral("a.txt")), QStringLiteral("Docs\\a.txt"));
    EXPECT_FALSE(storage.exists(QStringLiteral("/Docs/a.txt")));
    EXPECT_EQ(frmMain.OrvDeleteFile(QStringLiteral("Docs"), QStringLiteral("dir")), QStringLiteral("Docs\\dir"));
    EXPECT_FALSE(storage.exists(QStringLiteral("/Docs/dir/inner.txt")));
    // The file is gone, so the repeat returns empty, and the count below shows it wrote no
    // progress line.
    EXPECT_EQ(frmMain.OrvDeleteFile(QStringLiteral("Docs"), QStringLiteral("a.txt")), QString());
    EXPECT_EQ(memo.lines().count(QStringLiteral("Eliminando el archivo...")), 2);
}

TEST_F(Controller, AnExceptionInAFileOperationBecomesAMemoLineAndTheExceptionsFile)
{
    storage.addFile(QStringLiteral("/Docs/a.txt"), "x");
    connect();
    // Each case makes a different component call throw: the folder lookup of an upload, the
    // download itself, and the delete.
    const struct { const char* failing; std::function<QString()> run; } cases[] = {
        {"GetFolderInfo", [&] { return frmMain.OrvUploadFile(QStringLiteral("Docs"), localFile(QStringLiteral("a.txt"))); }},
        {"Download", [&] { return frmMain.OrvDownloadFile(QStringLiteral("Docs"), dir.filePath(QStringLiteral("a.txt"))); }},
        {"Delete", [&] { return frmMain.OrvDeleteFile(QStringLiteral("Docs"), QStringLiteral("a.txt")); }},
    };
    for (const auto& c : cases) {
        // Removed first so each case checks a file written by its own failure.
        QFile::remove(exceptionsFile());
        storage.failingOperation = QString::fromLatin1(c.failing);
        EXPECT_EQ(c.run(), QString()) << c.failing;
        EXPECT_EQ(memo.lines().last(), QStringLiteral("boom"));
        // The file holds the whole memo, every line ended by CRLF, not just the new message.
        EXPECT_EQ(fileText(exceptionsFile()), memo.lines().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }
}

TEST_F(Controller, GetLinkSavesTheExceptionsFileInTheCurrentFolder)
{
    storage.addFile(QStringLiteral("/Docs/a.txt"), "x");
    connect();
    const QString previous = QDir::currentPath();
    QDir().mkpath(dir.filePath(QStringLiteral("cwd")));
    QDir::setCurrent(dir.filePath(QStringLiteral("cwd")));
    storage.failingOperation = QStringLiteral("GetShare");
    const QString ret = frmMain.OrvGetLinkFile(QStringLiteral("Docs"), QStringLiteral("a.txt"));
    // The working directory is restored before any assertion so the change cannot carry into later
    // tests.
    QDir::setCurrent(previous);
    EXPECT_EQ(ret, QString());
    EXPECT_TRUE(fileText(dir.filePath(QStringLiteral("cwd/OrvCloudStorage_exceptions.txt"))).contains(QStringLiteral("boom")));
    EXPECT_FALSE(QFile::exists(exceptionsFile()));
}

TEST_F(Controller, AnUnwritableExecutableFolderSendsTheExceptionsFileToTheStateFolder)
{
    // The executable folder given below cannot be written, so the file goes into an
    // OrvCloudStorage folder under XDG_STATE_HOME. The variable is cleared right after saving.
    qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toUtf8());
    TfrmMain elsewhere(storage, memo, QStringLiteral("/proc/orv-no-such-folder"));
    memo.addLine(QStringLiteral("line"));
    elsewhere.SaveExceptionsFile();
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(fileText(dir.filePath(QStringLiteral("state/OrvCloudStorage/OrvCloudStorage_exceptions.txt"))),
              QStringLiteral("line\r\n"));
}
