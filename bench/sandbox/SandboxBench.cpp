// Figures of the sandbox itself against the curl command line: the baseline
// that the client's own transfer benchmarks are compared with. Prints one
// line per transfer: seconds, MiB/s, and the sandbox's peak resident memory.
//
// usage: sandbox_bench [upload MiB (140)] [download MiB (1024)]
#include "SandboxProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QByteArray peakRss(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return "?";
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).simplified();
    return "?";
}

bool makeFile(const QString& path, qint64 mebibytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, '\0');
    for (qint64 i = 0; i < mebibytes; ++i) {
        block[0] = char(i);
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

bool curl(const SandboxProcess& sandbox, const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("curl"), QStringList{"-sS", "-f", "-o", "/dev/null", "--cacert", sandbox.caFile(),
                                                      "-H", "Authorization: Bearer " + SandboxProcess::defaultToken()}
                                              + arguments);
    return process.waitForFinished(-1) && process.exitCode() == 0;
}

void report(const char* what, qint64 mebibytes, qint64 ms, const SandboxProcess& sandbox)
{
    std::printf("%-34s %6.2f s  %7.1f MiB/s  sandbox peak RSS %s\n", what, ms / 1000.0,
                ms > 0 ? mebibytes * 1000.0 / ms : 0.0, peakRss(sandbox.processId()).constData());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 uploadMiB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 140;
    const qint64 downloadMiB = argc > 2 ? QByteArray(argv[2]).toLongLong() : 1024;
    QTemporaryDir scratch;
    SandboxProcess sandbox;
    if (!sandbox.isRunning() || !scratch.isValid()) {
        std::fprintf(stderr, "sandbox did not start: %s\n", qPrintable(sandbox.errorText()));
        return 1;
    }
    const QString upload = scratch.filePath("up.bin");
    const QString large = scratch.filePath("large.bin");
    if (!makeFile(upload, uploadMiB) || !makeFile(large, downloadMiB))
        return 1;
    QElapsedTimer timer;

    // -T streams the file from disk, as a client with bounded memory does.
    auto send = [&](const QString& file, const QString& path) {
        return curl(sandbox, {"-X", "POST", "-T", file, "-H", "Content-Type: application/octet-stream", "-H",
                              "Dropbox-API-Arg: {\"path\": \"" + path + "\", \"mode\": \"overwrite\"}",
                              sandbox.baseUrl() + "/2/files/upload"});
    };
    timer.start();
    if (!send(upload, "/bench/up.bin"))
        return 1;
    report("curl upload (one request)", uploadMiB, timer.elapsed(), sandbox);

    // The large file is put in place before the start instead of uploaded: a
    // single upload request may not exceed 150 MiB.
    const QString seeded = scratch.filePath("seeded");
    QDir().mkpath(seeded + "/files");
    if (!QFile::rename(large, seeded + "/files/large.bin"))
        return 1;
    SandboxProcess reader({"--data", seeded});
    if (!reader.isRunning())
        return 1;
    timer.restart();
    if (!curl(reader, {"-X", "POST", "-H", "Content-Type:", "-d", "", "-H", "Dropbox-API-Arg: {\"path\": \"/large.bin\"}",
                       reader.baseUrl() + "/2/files/download"}))
        return 1;
    report("curl download", downloadMiB, timer.elapsed(), reader);
    return 0;
}
