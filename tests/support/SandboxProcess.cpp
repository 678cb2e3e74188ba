/*
 * Starts the sandbox server as a child process and reads its port and CA file from the first line
 * it prints on stdout. Any failed step leaves its reason in m_error. The constructor blocks until
 * that line arrives or startup fails, and the destructor stops whatever is still running. The
 * accessors and environment helpers only build on the parsed port and CA path, so after a failure
 * they give port 0.
 */
#include "SandboxProcess.h"

#include <QRegularExpression>

#include <csignal>
#include <sys/prctl.h>

namespace {
// Bounds both the wait for the process to start and each wait for output before the ready line.
constexpr int StartTimeoutMs = 30000;
}

QString SandboxProcess::executable()
{
    return QStringLiteral(ORV_SANDBOX_EXE);
}

SandboxProcess::SandboxProcess(const QStringList& arguments)
{
    if (!m_dataDir.isValid()) {
        m_error = QStringLiteral("cannot make a temporary folder");
        return;
    }
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // A test that crashes must not leave its server running on the machine.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // A "--data" counts as a given folder only when a value follows it; a trailing "--data" leaves
    // m_givenDataDir empty.
    int given = arguments.indexOf(QStringLiteral("--data"));
    if (given >= 0 && given + 1 < arguments.size())
        m_givenDataDir = arguments.at(given + 1);
    // The temporary folder is prepended only when no folder was given, so a given folder is not
    // overridden by the temporary one.
    m_process.start(executable(), m_givenDataDir.isEmpty() ? QStringList{"--data", m_dataDir.path()} + arguments
                                                           : arguments);
    if (!m_process.waitForStarted(StartTimeoutMs)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(executable(), m_process.errorString());
        return;
    }
    // The ready line is the signal that the port is bound: wait for it, not for time.
    QByteArray line;
    while (!m_process.canReadLine()) {
        if (m_process.state() != QProcess::Running || !m_process.waitForReadyRead(StartTimeoutMs))
            break;
    }
    // If the loop ended early because the process exited or a wait timed out, this reads whatever
    // partial output exists, possibly nothing, and the match below fails.
    line = m_process.readLine().trimmed();
    static const QRegularExpression ready(QStringLiteral("^READY port=(\\d+) ca=(\\S+)"));
    auto match = ready.match(QString::fromUtf8(line));
    if (!match.hasMatch()) {
        m_error = QStringLiteral("no ready line (got \"%1\"); stderr: %2")
                      .arg(QString::fromUtf8(line), QString::fromUtf8(m_process.readAllStandardError()));
        m_process.kill();
        m_process.waitForFinished();
        return;
    }
    // For "READY port=8443 ca=/tmp/x/ca.pem" this gives port 8443 and CA file /tmp/x/ca.pem; on
    // every failure path m_port stays 0, which isRunning() relies on.
    m_port = match.captured(1).toInt();
    m_caFile = match.captured(2);
}

SandboxProcess::~SandboxProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // Gives the sandbox ten seconds to exit on SIGTERM before it is killed.
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool SandboxProcess::isRunning() const
{
    return m_port > 0 && m_process.state() == QProcess::Running;
}

QString SandboxProcess::errorText() const
{
    return m_error;
}

QString SandboxProcess::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

QString SandboxProcess::filesDir() const
{
    return m_dataDir.filePath(QStringLiteral("files"));
}

QProcessEnvironment SandboxProcess::environment(QProcessEnvironment base) const
{
    for (const char* name : {"ORV_DROPBOX_API_URL", "ORV_DROPBOX_CONTENT_URL", "ORV_DROPBOX_WEB_URL"})
        base.insert(QString::fromLatin1(name), baseUrl());
    base.insert(QStringLiteral("ORV_CA_BUNDLE"), m_caFile);
    return base;
}

void SandboxProcess::exportEnvironment() const
{
    // Building from an empty environment yields only the four sandbox variables, so nothing else
    // in this process's environment is rewritten.
    QProcessEnvironment mine = environment(QProcessEnvironment());
    for (const QString& name : mine.keys())
        qputenv(name.toLocal8Bit().constData(), mine.value(name).toLocal8Bit());
}
