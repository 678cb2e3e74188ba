/*
 * Unit tests for three parts of the app layer that need no bus: how command-line switches choose a
 * start mode, the introspection XML that describes the automation interface, and the D-Bus error
 * names given to failure codes. The start-mode cases are full argument lists, each with a program
 * path in front. The introspection test walks the methods in document order. For each one it
 * checks the name, the argument names, the DispId annotation, and that lookup by DispId and by
 * lower-cased name agree. The error-name cases cover codes that have a name and codes that fall
 * back to a hex form.
 */
#include "app/ErrorNames.h"
#include "app/StartMode.h"
#include "app/TypeLibrary.h"

#include <QDomDocument>

#include <gtest/gtest.h>

TEST(StartModeTest, SwitchesTakeEitherPrefixAndAnyLetterCase)
{
    // Only a leading "-" or "/" makes a switch, in any letter case: "REGSERVER" without a prefix
    // and "-REGSERVERX" with extra letters both leave Standalone. When -Automation comes before
    // -RegServerPerUser, the expected mode is RegServerPerUser.
    const struct { QStringList args; StartMode mode; } cases[] = {
        {{}, StartMode::Standalone},
        {{QStringLiteral("-AUTOMATION")}, StartMode::Automation},
        {{QStringLiteral("/embedding")}, StartMode::Automation},
        {{QStringLiteral("/RegServer")}, StartMode::RegServer},
        {{QStringLiteral("-unregserver")}, StartMode::UnregServer},
        {{QStringLiteral("-REGSERVERPERUSER")}, StartMode::RegServerPerUser},
        {{QStringLiteral("/UnRegServerPerUser")}, StartMode::UnregServerPerUser},
        {{QStringLiteral("REGSERVER")}, StartMode::Standalone},
        {{QStringLiteral("-REGSERVERX")}, StartMode::Standalone},
        {{QStringLiteral("-Automation"), QStringLiteral("-RegServerPerUser")}, StartMode::RegServerPerUser},
    };
    for (const auto& c : cases) {
        QStringList args = c.args;
        // Each case gets a program path as its first entry, like a real argument list, so the
        // empty case tests the bare program; on failure the joined list names the case.
        args.prepend(QStringLiteral("/usr/bin/OrvCloudStorage"));
        EXPECT_EQ(parseStartMode(args), c.mode) << args.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(TypeLibraryTest, IntrospectionListsTheMethodsInSlotOrderWithDispIdsAndArguments)
{
    QDomDocument doc;
    // introspectionXml gives the interface element without a root, so it is wrapped in a node
    // element to make one well-formed document; setContent fails otherwise.
    ASSERT_TRUE(doc.setContent(QStringLiteral("<node>") + TypeLibrary::introspectionXml() + QStringLiteral("</node>")));
    const QDomElement iface = doc.documentElement().firstChildElement(QStringLiteral("interface"));
    ASSERT_EQ(iface.attribute(QStringLiteral("name")), QStringLiteral("OrvCloudStorage.IOrvCloudStorageCom"));

    // The expected order is slot order, not DispId order: OrvLogin (201) comes after the four file
    // methods (202 to 205). In each args string the input names come before ">" and the output
    // names after it.
    const struct { const char* name; int dispId; const char* args; } expected[] = {
        {"OrvUploadFile", 202, "CloudType AppKey AppSecret AccessToken AuthToken CloudPath FileName > Ret AccessToken AuthToken"},
        {"OrvDownloadFile", 203, "CloudType AppKey AppSecret AccessToken AuthToken CloudPath FileName > Ret AccessToken AuthToken"},
        {"OrvGetLinkFile", 204, "CloudType AppKey AppSecret AccessToken AuthToken CloudPath FileName > Ret AccessToken AuthToken"},
        {"OrvDeleteFile", 205, "CloudType AppKey AppSecret AccessToken AuthToken CloudPath FileName > Ret AccessToken AuthToken"},
        {"OrvLogin", 201, "CloudType AppKey AppSecret AccessToken AuthToken > Ret AccessToken AuthToken"},
        {"OrvGetAccessToken", 206, "> Ret"},
        {"OrvGetAuthToken", 207, "> Ret"},
    };
    // The element cursor moves in step with the expected table, and ASSERT_FALSE stops the test if
    // the interface has fewer methods than expected.
    QDomElement method = iface.firstChildElement(QStringLiteral("method"));
    for (const auto& e : expected) {
        ASSERT_FALSE(method.isNull());
        EXPECT_EQ(method.attribute(QStringLiteral("name")), QLatin1String(e.name));
        QStringList args;
        bool outs = false;
        QString dispId;
        // Annotations and args can be mixed among a method's children; annotations only set
        // dispId, and only arg elements enter the name list.
        for (QDomElement child = method.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            if (child.tagName() == QLatin1String("annotation")
                && child.attribute(QStringLiteral("name")) == QLatin1String("OrvCloudStorage.DispId"))
                dispId = child.attribute(QStringLiteral("value"));
            if (child.tagName() != QLatin1String("arg"))
                continue;
            // The marker goes in once, before the first out argument, so a method with no inputs
            // reads "> Ret".
            if (!outs && child.attribute(QStringLiteral("direction")) == QLatin1String("out")) {
                args.append(QStringLiteral(">"));
                outs = true;
            }
            args.append(child.attribute(QStringLiteral("name")));
        }
        EXPECT_EQ(args.join(QLatin1Char(' ')), QLatin1String(e.args)) << e.name;
        EXPECT_EQ(dispId, QString::number(e.dispId)) << e.name;
        // Both lookups must return the same entry, so the lookup by name has to accept the
        // lower-case form, e.g. "orvlogin" and 201.
        EXPECT_EQ(TypeLibrary::findByDispId(e.dispId), TypeLibrary::findByName(QString::fromLatin1(e.name).toLower()));
        method = method.nextSiblingElement(QStringLiteral("method"));
    }
    // Any method left after the table fails the test, so extra methods are caught as well as
    // missing ones.
    EXPECT_TRUE(method.isNull());
}

TEST(ErrorNamesTest, FailureCodesNameTheirErrorReplies)
{
    // The first three codes have names of their own; the last two expect the fallback "HRESULT_0x"
    // followed by eight upper-case hex digits.
    const struct { uint32_t code; const char* name; } cases[] = {
        {0x8000FFFFu, "OrvCloudStorage.Error.E_UNEXPECTED"},
        {0x80070005u, "OrvCloudStorage.Error.E_ACCESSDENIED"},
        {0x8002000Eu, "OrvCloudStorage.Error.DISP_E_BADPARAMCOUNT"},
        {0x800C0005u, "OrvCloudStorage.Error.HRESULT_0x800C0005"},
        {0x8000000Au, "OrvCloudStorage.Error.HRESULT_0x8000000A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorNameFor(int32_t(c.code)), QLatin1String(c.name));
}
