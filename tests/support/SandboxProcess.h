#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs the orv_sandbox program (the local Dropbox-compatible HTTPS server) for a
// test: on a free port of 127.0.0.1, in a fresh data folder, with its own
// throwaway CA. The constructor returns once the sandbox printed its ready line
// (or failed: see isRunning()); the destructor stops it and removes the folder.
//
//   SandboxProcess sandbox({"--page-size", "2"});
//   ASSERT_TRUE(sandbox.isRunning()) << sandbox.errorText();
//   sandbox.exportEnvironment(); // the client components now talk to it
//
// A "--data DIR" among the arguments serves that folder instead (files placed
// under DIR/files beforehand are served; the folder is left in place).
//
// Default account: app key "orv-sandbox-key", secret "orv-sandbox-secret",
// access token "orv-sandbox-token". Options: see `orv_sandbox --help`.
class SandboxProcess {
public:
    explicit SandboxProcess(const QStringList& arguments = {});
    ~SandboxProcess();
    SandboxProcess(const SandboxProcess&) = delete;
    SandboxProcess& operator=(const SandboxProcess&) = delete;

    bool isRunning() const;
    QString errorText() const; // why it did not start, with the sandbox's stderr

    int port() const { return m_port; }
    qint64 processId() const { return m_process.processId(); } // for resource figures
    QString baseUrl() const;   // "https://127.0.0.1:<port>": API, content and web host at once
    QString caFile() const { return m_caFile; }
    QString dataDir() const { return m_givenDataDir.isEmpty() ? m_dataDir.path() : m_givenDataDir; }
    QString filesDir() const;  // where the stored files lie, under their display paths

    // ORV_DROPBOX_API_URL, ORV_DROPBOX_CONTENT_URL, ORV_DROPBOX_WEB_URL and
    // ORV_CA_BUNDLE pointing at this sandbox: into a child's environment, or
    // into this process's own.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    void exportEnvironment() const;

    static QString executable();
    static QString defaultToken() { return QStringLiteral("orv-sandbox-token"); }
    static QString appKey() { return QStringLiteral("orv-sandbox-key"); }
    static QString appSecret() { return QStringLiteral("orv-sandbox-secret"); }

private:
    QTemporaryDir m_dataDir;
    QString m_givenDataDir;
    QProcess m_process;
    int m_port = 0;
    QString m_caFile;
    QString m_error;
};
