/*
 * Gives each transport test a fresh local TestHttpsServer, a TCloudBase that trusts the test CA
 * and has a stall timeout of 1000, and a temporary folder. SetUp routes both download and upload
 * progress into the same three lists, so a test sees the name, position and total of every report
 * in call order. reply() queues a planned answer on the server, and logTo() sends the log to t.log
 * in the folder, which logText() reads back.
 */
#pragma once

#include "TestCertificates.h"
#include "TestHttpsServer.h"

#include "cloud/core/TCloudBase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A component that trusts the test CA, talking to a fresh local server.
class TransportFixture : public ::testing::Test {
protected:
    TestHttpsServer server;
    TCloudBase base;
    QTemporaryDir dir;
    QList<int64_t> positions;
    QList<int64_t> totals;
    QStringList progressNames;

    void SetUp() override
    {
        base.setCaBundle(TestCertificates::get().caFile);
        base.setStallTimeout(1000);
        auto record = [this](QObject*, const QString& name, int64_t position, int64_t total) {
            progressNames << name;
            positions << position;
            totals << total;
        };
        base.SetOnDownloadProgress(record);
        base.SetOnUploadProgress(record);
    }

    void reply(int status, const QByteArray& body, PlannedReply::Mode mode = PlannedReply::Whole)
    {
        PlannedReply r;
        r.status = status;
        r.body = body;
        r.mode = mode;
        server.plan(r);
    }

    QString file(const QString& name, const QByteArray& content)
    {
        // The file is closed, and its content flushed, when f is destroyed on return.
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return f.fileName();
    }

    QByteArray read(const QString& path)
    {
        QFile f(path);
        // "<missing>" tells an absent file apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Everything in the folder, to see that no temporary file stays behind.
    QStringList folder() { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QByteArray logText()
    {
        return read(dir.filePath("t.log"));
    }
    void logTo()
    {
        base.SetLogging(true);
        base.SetLogFileName(dir.filePath("t.log"));
    }
};
