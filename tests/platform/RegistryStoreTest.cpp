/*
 * Tests RegistryStore, which keeps a user hive and a machine hive in two files named at
 * construction, here placed under a temporary folder. Keys are backslash-separated paths that hold
 * named string or DWORD values. The tests cover case folding beyond ASCII, skipping of empty path
 * pieces, typed reads, recursive deletion, owner-only permissions, and reads that leave the hive
 * file uncreated. The last test uses runTwoWriters to start two child processes that write to one
 * user hive at once.
 */
#include "ChildWriter.h"

#include "platform/Exception.h"
#include "platform/RegistryStore.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr auto HKCU = RegistryHive::CurrentUser;
constexpr auto HKLM = RegistryHive::LocalMachine;

class RegistryStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString userFile = dir.filePath(QStringLiteral("user/registry.sqlite"));
    // Declared after dir and userFile, so both are ready when the store is built; the machine hive
    // sits in its own sub folder.
    RegistryStore store{userFile, dir.filePath(QStringLiteral("machine/registry.sqlite"))};
};

TEST_F(RegistryStoreTest, KeyPathsAndValueNamesIgnoreLetterCaseAndEmptyPieces)
{
    store.writeString(HKCU, QStringLiteral(".\\DTOKENS.INI\\TOKENS"), QStringLiteral("ACCESS_TOKEN"),
                      QStringLiteral("abc"));
    // The same key spelled three ways: in other letter case, and with leading, doubled and
    // trailing backslashes that add empty pieces to skip.
    const struct { const char* key; const char* name; } spellings[] = {
        {".\\DTOKENS.INI\\TOKENS", "ACCESS_TOKEN"},
        {".\\dtokens.ini\\tokens", "access_token"},
        {"\\.\\DTokens.Ini\\\\Tokens\\", "Access_Token"},
    };
    for (const auto& s : spellings)
        EXPECT_EQ(store.readString(HKCU, QString::fromUtf8(s.key), QString::fromUtf8(s.name)),
                  QStringLiteral("abc"))
            << s.key << " " << s.name;
    // The path is a key, never a file beside the process.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral(".\\DTOKENS.INI")));
    // Writing a value also created its ancestor keys.
    EXPECT_TRUE(store.keyExists(HKCU, QStringLiteral(".\\DTOKENS.INI")));

    // Letter case beyond ASCII folds too.
    store.writeString(HKCU, QStringLiteral("Ünïcode\\ÉTÉ"), QStringLiteral("Ñame"), QStringLiteral("é"));
    EXPECT_EQ(store.readString(HKCU, QStringLiteral("üNÏCODE\\été"), QStringLiteral("ñAME")),
              QStringLiteral("é"));
}

TEST_F(RegistryStoreTest, MissingKeysAndValuesReadEmptyWithoutCreatingAnything)
{
    EXPECT_EQ(store.readString(HKCU, QStringLiteral("No\\Such"), QStringLiteral("X")), QString());
    EXPECT_FALSE(store.readDword(HKCU, QStringLiteral("No\\Such"), QStringLiteral("X")).has_value());
    EXPECT_FALSE(store.keyExists(HKCU, QStringLiteral("No")));
    // None of the reads above created the hive file.
    EXPECT_FALSE(QFileInfo::exists(userFile));

    // createKey makes every level, so the parent A exists too; the new key holds no values.
    store.createKey(HKCU, QStringLiteral("A\\B"));
    EXPECT_TRUE(store.keyExists(HKCU, QStringLiteral("A")));
    EXPECT_TRUE(store.keyExists(HKCU, QStringLiteral("a\\b")));
    EXPECT_EQ(store.readString(HKCU, QStringLiteral("A\\B"), QStringLiteral("X")), QString());
}

TEST_F(RegistryStoreTest, ValuesKeepTheirTypeAndLastWriteWins)
{
    const QString key = QStringLiteral("Software\\Feature");
    store.writeDword(HKCU, key, QStringLiteral("app"), 11001);
    store.writeString(HKCU, key, QStringLiteral("text"), QStringLiteral("first"));
    // Differs from the earlier name only in case, so it overwrites the same value.
    store.writeString(HKCU, key, QStringLiteral("TEXT"), QStringLiteral("second"));

    EXPECT_EQ(store.readDword(HKCU, key, QStringLiteral("APP")), 11001u);
    EXPECT_EQ(store.readString(HKCU, key, QStringLiteral("app")), QString()); // a DWORD is no string
    // A string is likewise no DWORD, even though both sit under the same key.
    EXPECT_FALSE(store.readDword(HKCU, key, QStringLiteral("text")).has_value());
    EXPECT_EQ(store.readString(HKCU, key, QStringLiteral("text")), QStringLiteral("second"));

    // The largest 32-bit value, 4294967295, round-trips unchanged.
    store.writeDword(HKCU, key, QStringLiteral("max"), 0xFFFFFFFFu);
    EXPECT_EQ(store.readDword(HKCU, key, QStringLiteral("max")), 0xFFFFFFFFu);
}

TEST_F(RegistryStoreTest, HivesAreSeparate)
{
    // An empty value name is a name of its own, and this value goes to the machine hive only.
    store.writeString(HKLM, QStringLiteral("Classes\\X"), QStringLiteral(""), QStringLiteral("machine"));
    EXPECT_EQ(store.readString(HKCU, QStringLiteral("Classes\\X"), QStringLiteral("")), QString());
    EXPECT_EQ(store.readString(HKLM, QStringLiteral("classes\\x"), QStringLiteral("")),
              QStringLiteral("machine"));
}

TEST_F(RegistryStoreTest, DeleteKeyRemovesSubkeysAndValuesButNotSiblingsWithTheSamePrefix)
{
    store.writeString(HKCU, QStringLiteral("Classes\\Orv\\CLSID"), QStringLiteral(""), QStringLiteral("1"));
    store.writeString(HKCU, QStringLiteral("Classes\\Orv"), QStringLiteral(""), QStringLiteral("2"));
    store.writeString(HKCU, QStringLiteral("Classes\\OrvOther"), QStringLiteral(""), QStringLiteral("3"));

    store.deleteKey(HKCU, QStringLiteral("CLASSES\\orv"));
    // Deleting a key that does not exist does not throw.
    store.deleteKey(HKCU, QStringLiteral("Classes\\Missing"));

    EXPECT_FALSE(store.keyExists(HKCU, QStringLiteral("Classes\\Orv")));
    EXPECT_FALSE(store.keyExists(HKCU, QStringLiteral("Classes\\Orv\\CLSID")));
    EXPECT_EQ(store.readString(HKCU, QStringLiteral("Classes\\Orv\\CLSID"), QStringLiteral("")), QString());
    // OrvOther starts with the same text as Orv but is a sibling, so deletion matches whole path
    // pieces, not string prefixes.
    EXPECT_EQ(store.readString(HKCU, QStringLiteral("Classes\\OrvOther"), QStringLiteral("")), QStringLiteral("3"));
    // A path that reduces to no pieces names the root and is refused.
    EXPECT_THROW(store.deleteKey(HKCU, QStringLiteral("\\")), Exception);
}

TEST_F(RegistryStoreTest, UserHiveIsReadableByItsOwnerOnly)
{
    store.createKey(HKCU, QStringLiteral("K"));
    const auto perms = QFileInfo(userFile).permissions();
    // The file created by the first write must give group and others neither read nor write
    // access.
    EXPECT_FALSE(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther));
}

TEST_F(RegistryStoreTest, UnwritableHiveRaisesOnWriteAndReadsEmpty)
{
    // The machine path is empty here; only the user hive is used.
    RegistryStore broken(QStringLiteral("/proc/orv-no-such/registry.sqlite"), QString());
    // The write to the unreachable location throws, while the read that follows returns an empty
    // string.
    EXPECT_THROW(broken.writeString(HKCU, QStringLiteral("K"), QStringLiteral("V"), QStringLiteral("x")),
                 Exception);
    EXPECT_EQ(broken.readString(HKCU, QStringLiteral("K"), QStringLiteral("V")), QString());
}

TEST_F(RegistryStoreTest, TwoProcessesWritingAtOnceLoseNoWrite)
{
    // Each child writes 150 values under Shared\Key; they are read back here as shared\key, which
    // relies on case folding.
    constexpr int count = 150;
    ASSERT_TRUE(runTwoWriters(QStringLiteral("--write-registry"), userFile, count));
    for (const QString tag : {QStringLiteral("a"), QStringLiteral("b")})
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(store.readString(HKCU, QStringLiteral("shared\\key"), tag + QLatin1Char('_') + QString::number(i)),
                      QString::number(i))
                << tag.toStdString() << i;
}

} // namespace
