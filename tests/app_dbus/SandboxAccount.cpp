/*
 * Global gtest environment that runs once before the first test and once after the last. It starts
 * a sandbox process, then copies the sandbox's environment into the bus's activation environment,
 * so servers the bus activates later reach the same sandbox. It then gets the stored text forms of
 * an access token and an authorization code by having a TCloudBase save them to an INI file and
 * reading the values back. The two getters return those strings, which stay empty until SetUp has
 * run.
 */
#include "SandboxAccount.h"

#include "PrivateBus.h"
#include "SandboxProcess.h"
#include "cloud/core/TCloudBase.h"
#include "platform/IniFiles.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QMap>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Filled once in SetUp and only read after that, by the getters.
QString gAccess;
QString gAuth;

class SandboxEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_sandbox = std::make_unique<SandboxProcess>();
        ASSERT_TRUE(m_sandbox->isRunning()) << m_sandbox->errorText().toStdString();

        // A server the bus activates inherits the bus's environment, not ours.
        qDBusRegisterMetaType<QMap<QString, QString>>();
        QMap<QString, QString> environment;
        const QProcessEnvironment sandboxEnvironment = m_sandbox->environment(QProcessEnvironment());
        for (const QString& name : sandboxEnvironment.keys())
            environment.insert(name, sandboxEnvironment.value(name));
        QDBusMessage update = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
        update.setArguments({QVariant::fromValue(environment)});
        const QDBusMessage reply = QDBusConnection::sessionBus().call(update);
        // A failed update aborts SetUp here and shows the bus's error text.
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();

        // The store's text form, as a component writes it.
        const QString file = privatebus::root() + QStringLiteral("/stored-forms.ini");
        // The tokens are saved by a real TCloudBase into the TOKENS section of an INI file, so the
        // tests get the exact encoded form a component writes rather than an assumed one.
        TCloudBase writer;
        writer.PersistTokens()->SetLocation(plIniFile);
        writer.PersistTokens()->SetKey(file);
        writer.PersistTokens()->SetSection(QStringLiteral("TOKENS"));
        writer.SetToken_Access(SandboxProcess::defaultToken());
        writer.SetToken_Auth(QStringLiteral("code"));
        writer.SaveTokens();
        // Both reads default to an empty string, so an empty access token means the save wrote
        // nothing, and the assert stops there.
        gAccess = iniFiles().readString(file, QStringLiteral("TOKENS"), QStringLiteral("ACCESS_TOKEN"), QString());
        gAuth = iniFiles().readString(file, QStringLiteral("TOKENS"), QStringLiteral("AUTH_TOKEN"), QString());
        ASSERT_FALSE(gAccess.isEmpty());
    }
    // Destroying the SandboxProcess after the last test stops the sandbox.
    void TearDown() override { m_sandbox.reset(); }

private:
    std::unique_ptr<SandboxProcess> m_sandbox;
};

// Registered during static initialisation; gtest takes ownership of the environment object and
// runs it around the whole test run.
[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new SandboxEnvironment);

} // namespace

namespace sandboxaccount {

QString storedAccessToken()
{
    return gAccess;
}

QString storedAuthToken()
{
    return gAuth;
}

} // namespace sandboxaccount
