#pragma once

#include "SandboxProcess.h"
#include "cloud/dropbox/TDuvDropBox.h"
#include "platform/IAuthBrowser.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A browser that only remembers where it was sent.
class RecordingBrowser : public IAuthBrowser {
public:
    void navigate(const QString& url) override { urls.append(url); }
    void setOnBeforeNavigate(BeforeNavigate) override {}
    void setOnNavigateComplete(NavigateComplete) override {}
    QStringList urls;
};

// A reply of the sign-in listener.
struct ListenerReply {
    int status = 0; // 0: no reply
    QByteArray body;
    QByteArray connection;
};

// A sandbox and a TDuvDropBox pointed at it: the sandbox's application key and
// secret, a free callback port, tokens in an INI file, logging into the test folder.
class SignInFixture : public ::testing::Test {
protected:
    void SetUp() override;
    virtual QStringList sandboxArguments() const { return {}; }

    // Runs the work queued for the main thread so far.
    static void drainQueue();
    // A GET of PathAndQuery on the component's listener (or on Port).
    ListenerReply getFromListener(const QString& PathAndQuery, uint16_t Port = 0) const;
    // The token requests the sandbox received since the start (body and target).
    QList<QJsonObject> tokenRequests() const;
    QString logText() const;
    // Access token and code as a new component loads them from the store.
    QStringList storedTokens() const;
    QString tokenFile() const { return folder.filePath(QStringLiteral("tokens.ini")); }

    std::unique_ptr<SandboxProcess> sandbox;
    std::unique_ptr<TDuvDropBox> box;
    QTemporaryDir folder;
    int connected = 0;
    int denied = 0;
    int formClosed = 0;
};
