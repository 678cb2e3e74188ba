/*
 * Exercises IniFileStore against real files in a fresh temporary folder. Each test writes through
 * writeString and reads back through readString or through the raw bytes of the file. The fixture
 * path lies one level below the temporary folder, so the first write has to create the missing sub
 * folder. The tests cover case-insensitive section and key matching, defaults, keeping unrelated
 * content when a file is rewritten, and owner-only permissions. The last test uses runTwoWriters
 * to start two child processes that write to the same file at once.
 */
#include "ChildWriter.h"

#include "platform/Exception.h"
#include "platform/IniFileStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class IniFileStoreTest : public ::testing::Test {
protected:
    // Returns an empty array when the file cannot be opened, so a missing file reads as no
    // content.
    QByteArray content(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Writes the bytes verbatim, bypassing IniFileStore, to set up a file the store did not
    // create; the parent folder must exist first, hence the mkpath before the call.
    void put(const QString& path, const QByteArray& text) const
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QTemporaryDir dir;
    // Declared after dir, so it is built from the already created temporary folder; the sub folder
    // does not exist yet.
    QString path = dir.filePath(QStringLiteral("sub/tokens.ini"));
    IniFileStore ini;
};

TEST_F(IniFileStoreTest, WriteCreatesFolderFileAndSectionForItsOwnerOnly)
{
    ini.writeString(path, QStringLiteral("TOKENS"), QStringLiteral("ACCESS_TOKEN"), QStringLiteral("x y"));
    EXPECT_TRUE(content(path).contains("[TOKENS]"));
    // Either spacing around the equals sign is accepted, so the store's formatting is not pinned
    // down.
    EXPECT_TRUE(content(path).contains("ACCESS_TOKEN = x y") || content(path).contains("ACCESS_TOKEN=x y"));
    // Lower-case section and key still find the upper-case entry.
    EXPECT_EQ(ini.readString(path, QStringLiteral("tokens"), QStringLiteral("access_token")), QStringLiteral("x y"));
    EXPECT_FALSE(QFile(path).permissions() & (QFile::ReadGroup | QFile::ReadOther));
    // No lock file is left behind once the write returns.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".lock")));
}

TEST_F(IniFileStoreTest, MissingFileSectionOrEntryGivesTheDefault)
{
    EXPECT_EQ(ini.readString(path, QStringLiteral("S"), QStringLiteral("N")), QString());
    EXPECT_EQ(ini.readString(path, QStringLiteral("S"), QStringLiteral("N"), QStringLiteral("d")), QStringLiteral("d"));
    ini.writeString(path, QStringLiteral("S"), QStringLiteral("N"), QStringLiteral("v"));
    // A file that exists but lacks the section or the key still yields the caller's default.
    EXPECT_EQ(ini.readString(path, QStringLiteral("Other"), QStringLiteral("N"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(ini.readString(path, QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST_F(IniFileStoreTest, RewriteKeepsOtherSectionsEntriesAndCommentsAndMatchesCaseInsensitively)
{
    QDir().mkpath(dir.filePath(QStringLiteral("sub")));
    // Mixed-case section and keys, a comment line and a blank line, all of which the rewrite must
    // preserve.
    put(path, "; settings of another program\n[Other]\nkeep=1\n\n[Tokens]\nAccess_Token=old\nAUTH_TOKEN=code\n");
    ini.writeString(path, QStringLiteral("TOKENS"), QStringLiteral("ACCESS_TOKEN"), QStringLiteral("new"));

    const QByteArray text = content(path);
    EXPECT_TRUE(text.contains("; settings of another program"));
    // The upper-case write merges into the existing section instead of appending a second one.
    EXPECT_EQ(text.count("[Tokens]") + text.count("[TOKENS]"), 1);
    EXPECT_EQ(ini.readString(path, QStringLiteral("other"), QStringLiteral("KEEP")), QStringLiteral("1"));
    EXPECT_EQ(ini.readString(path, QStringLiteral("tokens"), QStringLiteral("access_token")), QStringLiteral("new"));
    EXPECT_EQ(ini.readString(path, QStringLiteral("Tokens"), QStringLiteral("auth_token")), QStringLiteral("code"));
    // The old value is replaced rather than kept as a duplicate line.
    EXPECT_FALSE(text.contains("old"));
}

TEST_F(IniFileStoreTest, WindowsStylePathsAndNonAsciiTextSurvive)
{
    // Backslashes act as folder separators, so the file lands under win/ inside the temporary
    // folder.
    const QString windowsPath = dir.path() + QStringLiteral("\\win\\DTOKENS.INI");
    ini.writeString(windowsPath, QStringLiteral("Sección"), QStringLiteral("clé"), QStringLiteral("añ€"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("win/DTOKENS.INI"))));
    EXPECT_EQ(ini.readString(windowsPath, QStringLiteral("Sección"), QStringLiteral("clé")), QStringLiteral("añ€"));
}

TEST_F(IniFileStoreTest, ALineBreakInAValueCannotInjectAnEntry)
{
    ini.writeString(path, QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("x\nB=injected"));
    // If the line break were written raw, B would read back as injected; it must stay empty.
    EXPECT_EQ(ini.readString(path, QStringLiteral("S"), QStringLiteral("B")), QString());
}

TEST_F(IniFileStoreTest, UnwritablePathRaises)
{
    // A folder cannot be created under /proc, so the write fails and must surface as Exception.
    EXPECT_THROW(ini.writeString(QStringLiteral("/proc/orv-no-such/x.ini"), QStringLiteral("S"),
                                 QStringLiteral("N"), QStringLiteral("v")),
                 Exception);
}

TEST_F(IniFileStoreTest, TwoProcessesWritingAtOnceLoseNoEntry)
{
    // Each child writes a_0..a_59 or b_0..b_59 into section shared; they are read back here as
    // SHARED, which relies on case folding.
    constexpr int count = 60;
    ASSERT_TRUE(runTwoWriters(QStringLiteral("--write-ini"), path, count));
    // ASSERT stops at the first missing entry and streams its tag and index.
    for (const QString tag : {QStringLiteral("a"), QStringLiteral("b")})
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(ini.readString(path, QStringLiteral("SHARED"), tag + QLatin1Char('_') + QString::number(i)),
                      QString::number(i))
                << tag.toStdString() << i;
}

} // namespace
