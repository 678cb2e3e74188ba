// 1 GiB upload (file form of HttpsPut) and download (file form of HttpsPost)
// against a local HTTPS server, side by side with the curl command line.
// Each client runs in a process of its own so that its peak RSS is its own.
#include "BenchServer.h"
#include "TestCertificates.h"

#include "cloud/core/TCloudBase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;
    long peakKiB = 0;
    int exitCode = -1;
};

// Runs a program and reports its wall time and peak resident set.
Run measure(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    // The child replaces itself with the program; if exec fails it exits with 127, which the
    // report shows as a failed transfer.
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // A blocking wait reaps the child and fills usage with its CPU time and ru_maxrss, its peak
    // resident set in KiB.
    wait4(pid, &status, 0, &usage);
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKiB = usage.ru_maxrss;
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                     + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The component side of one transfer, in a child process.
int client(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string mode = argv[1];
    const QString port = QString::fromLatin1(argv[2]);
    const QString path = QString::fromLocal8Bit(argv[3]);
    TCloudBase base;
    base.setCaBundle(QString::fromLocal8Bit(argv[4]));
    if (mode == "--client-upload") {
        const QFileInfo file(path);
        const QByteArray reply = base.HttpsPut("https://127.0.0.1:" + port + "/upload", file.absolutePath(),
                                               file.fileName(), {}, QByteArray(), hcPost);
        // Success needs the server's reply to start with a byte count equal to the file's size, so
        // a cut-short upload fails.
        return reply.startsWith("{\"size\": " + QByteArray::number(file.size()) + "}") ? 0 : 1;
    }
    // Only HTTP status 200 counts as success.
    const int status = base.HttpsPost("127.0.0.1:" + port, "/download", path, {}, QByteArray());
    return status == 200 ? 0 : 1;
}

void makeFile(const QString& path, int64_t size)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // One 1 MiB pattern block is written over and over; the last write is cut to what remains of
    // size.
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((i * 131) ^ (i >> 8));
    for (int64_t done = 0; done < size; done += block.size())
        f.write(block.constData(), std::min<int64_t>(block.size(), size - done));
}

// The ratio curl.seconds / ours.seconds is the component's throughput over curl's: 1024 MiB in 4 s
// against curl's 3 s is 256 against 341 MiB/s, a ratio of 0.75.
void report(const char* what, const Run& ours, const Run& curl, int64_t size)
{
    const double mib = double(size) / (1 << 20);
    std::printf("%-9s component %6.2f s %7.1f MiB/s (cpu %5.2f s) peak RSS %5.1f MiB | curl %6.2f s %7.1f MiB/s"
                " (cpu %5.2f s) peak RSS %5.1f MiB | throughput ratio %.2f%s\n",
                what, ours.seconds, mib / ours.seconds, ours.cpuSeconds, ours.peakKiB / 1024.0, curl.seconds,
                mib / curl.seconds, curl.cpuSeconds, curl.peakKiB / 1024.0, curl.seconds / ours.seconds,
                ours.exitCode == 0 && curl.exitCode == 0 ? "" : "  (a transfer FAILED)");
}

} // namespace

int main(int argc, char** argv)
{
    // A child run is recognised by a first argument starting with --client- plus its three further
    // arguments.
    if (argc >= 5 && std::string(argv[1]).rfind("--client-", 0) == 0)
        return client(argc, argv);

    // The first argument is in MiB and is shifted to bytes: 1024, also the default, gives 1 GiB.
    const int64_t size = (argc >= 2 ? std::atoll(argv[1]) : 1024) << 20;
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::currentPath() + "/transport-bench-XXXXXX");
    const TestCertificates& certs = TestCertificates::get();
    const QString source = dir.filePath("source.bin");
    makeFile(source, size);
    // The server's download body has the same size as the source file, so both directions move
    // equal bytes.
    BenchServer server(size);
    const std::string port = std::to_string(server.port());
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string ca = certs.caFile.toStdString();
    const std::string url = "https://127.0.0.1:" + port;

    // Warm the page cache so that neither side pays for the first read.
    measure({"sh", "-c", "cat \"$0\" > /dev/null", source.toStdString()});
    std::printf("transfer of %lld MiB over HTTPS on 127.0.0.1\n", static_cast<long long>(size >> 20));
    // Two rounds, each printing an upload line and a download line, so a slow first round can be
    // set against the second.
    for (int round = 0; round < 2; ++round) {
        const Run upOurs = measure({self, "--client-upload", port, source.toStdString(), ca});
        const Run upCurl = measure({"curl", "-s", "-o", "/dev/null", "--cacert", ca, "-T", source.toStdString(),
                                    "-X", "POST", url + "/upload"});
        report("upload", upOurs, upCurl, size);
        const QString target = dir.filePath("target.bin");
        const Run downOurs = measure({self, "--client-download", port, target.toStdString(), ca});
        // The target is removed after each client so the next one writes a fresh file.
        QFile::remove(target);
        const Run downCurl = measure({"curl", "-s", "-X", "POST", "--data-binary", "", "--cacert", ca, "-o",
                                      target.toStdString(), url + "/download"});
        QFile::remove(target);
        report("download", downOurs, downCurl, size);
    }
    return 0;
}
