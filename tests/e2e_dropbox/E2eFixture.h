#pragma once

#include "SandboxProcess.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <gtest/gtest.h>

#include <memory>

// A program calling the automation server: a connection of its own to the
// private bus, so each client gets a server process of its own.
class AutomationClient {
public:
    explicit AutomationClient(const QString& name);
    ~AutomationClient();
    AutomationClient(const AutomationClient&) = delete;
    AutomationClient& operator=(const AutomationClient&) = delete;

    QDBusMessage call(const QString& method, const QVariantList& args);
    QDBusPendingCall callLater(const QString& method, const QVariantList& args);

private:
    QString m_name;
    QDBusConnection m_bus;
};

// A fresh sandbox whose address the private bus hands to every server it activates.
class E2eFixture : public ::testing::Test {
protected:
    void SetUp() override;
    virtual QStringList sandboxArguments() const { return {}; }

    // A sandbox admin or content request; the reply body (empty on failure).
    QByteArray sandboxGet(const QString& PathAndQuery, int* Status = nullptr) const;
    // Targets of the requests the sandbox received so far.
    QStringList sandboxTargets() const;
    QString localFile(const QString& Name, const QByteArray& Content) const;
    static QByteArray fileBytes(const QString& Path);
    static QVariantList fileArgs(const QString& Access, const QString& Auth, const QString& CloudPath,
                                 const QString& FileName);

    std::unique_ptr<SandboxProcess> sandbox;
    QTemporaryDir local;
};

// The Ret of a reply (its first out-argument), or a description of the error.
QString retOf(const QDBusMessage& Reply);
