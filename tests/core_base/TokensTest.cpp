/*
 * Tests how TCloudBase persists its five tokens in an ini file, the registry and a database
 * record, and how TokensAsString round-trips them. The TokenStores fixture gives each test its own
 * temporary folder and a data source on a SQLite file inside it, and stores() builds one Store per
 * location from that folder. Each test configures a saver and a separate loader on the same Store,
 * so only what reached the store can come back. The concurrent test reruns this program with
 * kTokenSaverSwitch so runTokenSaver writes from several processes at once.
 */
#include "TokenSaver.h"

#include "cloud/core/TCloudBase.h"
#include "platform/IniFiles.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// SaveTokens reads extraOut through GetExtraData, and LoadTokens passes what it finds to
// SetExtraData. extraIn keeps each value, and extraCalls counts every call, including calls with
// an empty value.
class ExtraService : public TCloudBase {
public:
    QString extraOut;
    QStringList extraIn;
    int extraCalls = 0;
    QString GetExtraData() override { return extraOut; }
    void SetExtraData(const QString& Value) override
    {
        ++extraCalls;
        extraIn << Value;
    }
};

struct Store {
    TPersistLocation location;
    QString key;
    QString section;
};

// Passes all four persistence settings through, including a nullptr source, so one helper serves
// every location.
void configure(TCloudBase& base, const Store& store, TTokenDataSource* source)
{
    base.PersistTokens()->SetLocation(store.location);
    base.PersistTokens()->SetKey(store.key);
    base.PersistTokens()->SetSection(store.section);
    base.PersistTokens()->SetDataSource(source);
}

// Needs at least five entries, in the order access, auth, access secret, auth secret, refresh.
// tokens() reads them back in the same order, so whole lists compare.
void setTokens(TCloudBase& base, const QStringList& t)
{
    base.SetToken_Access(t[0]);
    base.SetToken_Auth(t[1]);
    base.SetToken_Access_Secret(t[2]);
    base.SetToken_Auth_Secret(t[3]);
    base.SetToken_Refresh(t[4]);
}

QStringList tokens(const TCloudBase& base)
{
    return {base.Token_Access(), base.Token_Auth(), base.Token_Access_Secret(), base.Token_Auth_Secret(),
            base.Token_Refresh()};
}

class TokenStores : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TTokenDataSource source;

    void SetUp() override
    {
        source.SetDatabaseFile(dir.filePath("tokens.sqlite"));
        source.SetRecord("dropbox");
    }
    // The registry key ends in the temporary folder's name, so separate runs use separate keys.
    // The database entry leaves key and section empty because it goes through the data source
    // instead.
    QList<Store> stores() const
    {
        return {{plIniFile, dir.filePath("DTOKENS.INI"), "TOKENS"},
                {plRegistry, ".\\DTOKENS.INI." + QFileInfo(dir.path()).fileName(), "TOKENS"},
                {plDatabase, QString(), QString()}};
    }
};

} // namespace

TEST_F(TokenStores, SavedTokensLoadBackInEveryLocation)
{
    // Covers separator-like characters and an empty token, all of which must come back unchanged.
    const QStringList set = {"sl.ABC-123_x", "code/with+plus", "as", "", "refresh=="};
    for (const Store& store : stores()) {
        ExtraService saver;
        configure(saver, store, &source);
        setTokens(saver, set);
        saver.extraOut = "extra";
        saver.SaveTokens();

        ExtraService loader;
        configure(loader, store, &source);
        // The placeholders expose any token that LoadTokens fails to overwrite; the extra data
        // must be handed over exactly once.
        setTokens(loader, {"x", "x", "x", "x", "x"});
        loader.LoadTokens();
        EXPECT_EQ(tokens(loader), set) << int(store.location);
        EXPECT_EQ(loader.extraIn, QStringList({"extra"})) << int(store.location);
    }
}

TEST_F(TokenStores, EmptySetStoresEmptyEntriesAndSkipsExtraData)
{
    for (const Store& store : stores()) {
        ExtraService saver;
        configure(saver, store, &source);
        // Saves the default set, in which every token is empty.
        saver.SaveTokens();
        ExtraService loader;
        configure(loader, store, &source);
        setTokens(loader, {"x", "x", "x", "x", "x"});
        loader.LoadTokens();
        EXPECT_EQ(tokens(loader), QStringList({"", "", "", "", ""}));
        // A database record always has the field and hands it over, even empty.
        EXPECT_EQ(loader.extraCalls, store.location == plDatabase ? 1 : 0) << int(store.location);
    }
}

TEST_F(TokenStores, ValuesAreStoredScrambledUnderTheFixedKeys)
{
    const Store ini = stores()[0];
    const Store reg = stores()[1];
    for (const Store& store : {ini, reg}) {
        TCloudBase base;
        configure(base, store, nullptr);
        base.SetToken_Access("abcd"); // 4 characters: 4 + 2 six-bit characters
        base.SetToken_Refresh("xyz");
        base.SaveTokens();
        // Reads the raw stored text, either from the ini file or from the current-user registry
        // hive under key backslash section.
        auto read = [&](const QString& name) {
            return store.location == plIniFile
                       ? iniFiles().readString(store.key, store.section, name)
                       : registry().readString(RegistryHive::CurrentUser, store.key + "\\" + store.section, name);
        };
        EXPECT_EQ(read("ACCESS_TOKEN"), QString::fromLatin1(ScrambleText("abcd", kTokenStoreKey)));
        EXPECT_EQ(read("ACCESS_TOKEN").size(), 6);
        // The 3-character refresh token likewise needs 24 bits, which is 4 six-bit characters. The
        // auth token was never set and stays empty.
        EXPECT_EQ(read("REFRESH_TOKEN").size(), 4);
        EXPECT_TRUE(read("AUTH_TOKEN").isEmpty());
    }
}

TEST_F(TokenStores, UnconfiguredStoresAreLeftAlone)
{
    TCloudBase base;
    base.SetToken_Access("a");
    // An empty section leaves the ini store unconfigured, so neither save nor load creates the
    // file.
    configure(base, {plIniFile, dir.filePath("t.ini"), ""}, nullptr);
    base.SaveTokens();
    base.LoadTokens();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("t.ini")));
    // A database location with no data source, and then with an inactive one, is skipped too; the
    // loads leave the access token as it was.
    configure(base, {plDatabase, "", ""}, nullptr);
    base.SaveTokens();
    source.SetActive(false);
    configure(base, {plDatabase, "", ""}, &source);
    base.SaveTokens();
    base.LoadTokens();
    EXPECT_FALSE(QFileInfo::exists(source.DatabaseFile()));
    EXPECT_EQ(base.Token_Access(), "a");
}

TEST_F(TokenStores, FilesHoldingTokensAreReadableByTheirOwnerOnly)
{
    for (const Store& store : {stores()[0], stores()[2]}) {
        TCloudBase base;
        configure(base, store, &source);
        base.SetToken_Access("secret");
        base.SaveTokens();
        const QString file = store.location == plIniFile ? store.key : source.DatabaseFile();
        // The mask 0x0077 covers the group and other bits of QFileDevice::Permissions, so any
        // access beyond the owner fails the check.
        EXPECT_EQ(QFileInfo(file).permissions() & 0x0077, 0) << file.toStdString();
    }
}

TEST_F(TokenStores, ConcurrentSaversNeverLeaveAMixedSet)
{
    for (const Store& store : stores()) {
        // Translates the store into runTokenSaver's location word; the database store passes its
        // file and record in the key and section slots.
        const QString kind = store.location == plIniFile ? "ini" : store.location == plRegistry ? "registry" : "database";
        const QString key = store.location == plDatabase ? source.DatabaseFile() : store.key;
        const QString section = store.location == plDatabase ? source.Record() : store.section;
        QList<QProcess*> savers;
        for (const char* mark : {"one", "two", "three"}) {
            auto* p = new QProcess;
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // Each child reruns this test program with the saver switch and saves its own marked
            // set six times, racing the other two on the same store.
            p->start(QCoreApplication::applicationFilePath(),
                     {kTokenSaverSwitch, kind, key, section, mark, "6"});
            savers << p;
        }
        for (QProcess* p : savers) {
            // Each child gets up to 120000 ms, so a hung child fails the test instead of blocking
            // it.
            ASSERT_TRUE(p->waitForFinished(120000));
            EXPECT_EQ(p->exitCode(), 0);
            delete p;
        }
        TCloudBase loader;
        configure(loader, store, &source);
        loader.LoadTokens();
        // The winning mark is taken from the access token. All five tokens must carry that same
        // mark, or the saves were interleaved.
        const QString mark = loader.Token_Access().section('-', 0, 0);
        EXPECT_TRUE(mark == "one" || mark == "two" || mark == "three") << kind.toStdString();
        EXPECT_EQ(tokens(loader), QStringList({mark + "-access", mark + "-auth", mark + "-as", mark + "-aus",
                                               mark + "-refresh"}))
            << kind.toStdString();
    }
}

TEST(TokensAsString, JoinsTheFiveTokensAndSplitsThemBack)
{
    TCloudBase base;
    // Five empty tokens join into four '&' separators, and the scrambled form is 6 characters
    // long.
    EXPECT_EQ(base.TokensAsString(), QString::fromLatin1(ScrambleText("&&&&", kTokensAsStringKey)));
    EXPECT_EQ(base.TokensAsString().size(), 6);

    // A '&' inside the last token survives the split, because the refresh token takes the rest of
    // the text.
    setTokens(base, {"a", "b", "c", "d", "e&f"});
    const QString text = base.TokensAsString();
    TCloudBase other;
    other.SetTokensAsString(text);
    EXPECT_EQ(tokens(other), QStringList({"a", "b", "c", "d", "e&f"}));

    setTokens(other, {"x", "x", "x", "x", "x"});
    other.SetTokensAsString(QString::fromLatin1(ScrambleText("&&&&", kTokensAsStringKey)));
    EXPECT_EQ(tokens(other), QStringList({"", "", "", "", ""}));

    // Text with no separator lands wholly in the refresh token and clears the other four.
    other.SetTokensAsString(QString::fromLatin1(ScrambleText("no separator", kTokensAsStringKey)));
    EXPECT_EQ(tokens(other), QStringList({"", "", "", "", "no separator"}));
}
