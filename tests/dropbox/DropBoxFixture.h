#pragma once

#include "SandboxProcess.h"
#include "cloud/dropbox/TDuvCustomDropBox.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// One request as the sandbox received it.
struct ReceivedRequest {
    QString method;
    QString path;
    QByteArray body;
    QJsonArray headers;
    // The value of the header Name (any letter case), or a null text.
    QString header(const QString& Name) const;
};

// A fresh sandbox and a Dropbox component pointed at it with a valid token.
class DropBoxFixture : public ::testing::Test {
protected:
    void SetUp() override;
    // Extra sandbox options (for example a small page size).
    virtual QStringList sandboxArguments() const { return {}; }

    // Requests received since the last call (they are forgotten on the way).
    QList<ReceivedRequest> takeRequests();
    // The next Count requests whose path begins with PathPrefix meet Fault.
    void queueFault(const QString& Fault, const QString& PathPrefix, int Count = 1);
    // A local file of the given content in the test's own folder.
    QString localFile(const QString& Name, const QByteArray& Content);
    // Content of the stored file at a cloud path, or a null array.
    QByteArray stored(const QString& CloudPath) const;
    // Stores Content at CloudPath through the component.
    TDropBoxItem* put(const QString& CloudFolder, const QString& Name, const QByteArray& Content);

    std::unique_ptr<SandboxProcess> sandbox;
    std::unique_ptr<TDuvCustomDropBox> box;
    QTemporaryDir local;

private:
    QByteArray admin(const char* Method, const QString& PathAndQuery);
};
