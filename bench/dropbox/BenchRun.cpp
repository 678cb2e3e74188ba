/*
 * Measurement helpers shared by the benchmarks: a steady wall clock, this process's CPU time and
 * peak resident set, a runner that spawns a command without a shell and reports its wall time, CPU
 * time, peak memory and exit code, a flushing line printer, and a writer of incompressible test
 * files. runCommand polls the child's /proc status for VmHWM every 2 ms while a non-blocking wait4
 * checks for its exit, and takes the child's CPU time from the rusage filled when it is reaped.
 */
#include "BenchRun.h"

#include <QFile>

#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

// Passed to posix_spawnp, so the child gets this process's environment as it stands at the call.
extern char** environ;

namespace {

// VmHWM of a running process, 0 when it cannot be read.
int64_t highWaterKiB(const QString& StatusFile)
{
    QFile file(StatusFile);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

} // namespace

double wallClock()
{
    // Seconds since the steady clock's epoch; only the difference between two readings means
    // anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int64_t processPeakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

Usage runCommand(const QString& Program, const QStringList& Arguments)
{
    // The byte arrays own the text and argv only points into them, so storage must outlive the
    // spawn.
    std::vector<QByteArray> storage;
    storage.push_back(Program.toLocal8Bit());
    for (const QString& argument : Arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& text : storage)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    Usage result;
    const double start = wallClock();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return result;
    // The child's own rusage peak starts from this process's size (the spawn
    // shares our memory until the exec), so its peak is read from its own
    // memory map while it runs; the high-water mark only grows.
    int status = 0;
    rusage usage{};
    const QString statusFile = QStringLiteral("/proc/%1/status").arg(pid);
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        result.peakRssKiB = std::max(result.peakRssKiB, highWaterKiB(statusFile));
        usleep(2000);
    }
    result.wallSeconds = wallClock() - start;
    result.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // Stays -1 when the child was ended by a signal, as it also does when the spawn itself failed.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

bool makeFile(const QString& Path, int64_t Size)
{
    QFile file(Path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    constexpr int64_t kBlock = 1024 * 1024;
    QByteArray block(kBlock, Qt::Uninitialized);
    uint32_t x = 2463534242u;
    // Whole blocks go out until the last, which is cut short: a Size of 2.5 MiB writes 1 MiB, 1
    // MiB, then 0.5 MiB, and a Size of 0 leaves an empty file; each block continues the xorshift
    // stream, so blocks do not repeat.
    for (int64_t written = 0; written < Size; written += block.size()) {
        for (qsizetype i = 0; i < block.size(); i += 4) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            std::memcpy(block.data() + i, &x, 4);
        }
        if (file.write(block.constData(), std::min<int64_t>(block.size(), Size - written)) < 0)
            return false;
    }
    return true;
}
