// Benchmarks of the Dropbox component against the local sandbox. Each one runs
// in a process of its own so that its peak resident set is its own.
#include "BenchRun.h"
#include "SandboxProcess.h"
#include "cloud/dropbox/TDuvCustomDropBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

constexpr int64_t kMiB = 1024 * 1024;

// Each call makes a fresh component holding the sandbox's default token as its access token.
std::unique_ptr<TDuvCustomDropBox> component()
{
    auto box = std::make_unique<TDuvCustomDropBox>();
    box->SetToken_Access(SandboxProcess::defaultToken());
    return box;
}

// Arguments every curl request shares: -sS hides progress but prints errors, --fail turns an HTTP
// error into a non-zero exit, the empty Expect: header keeps curl from waiting for a 100-continue
// reply, and the bearer token and Dropbox-API-Arg JSON go in headers.
QStringList curlCommon(const SandboxProcess& Sandbox, const QString& DropboxArg)
{
    return {"-sS", "--fail", "--cacert", Sandbox.caFile(), "-X", "POST", "-H", "Expect:",
            "-H", "Authorization: Bearer " + SandboxProcess::defaultToken(), "-H", "Dropbox-API-Arg: " + DropboxArg};
}

// Best of a few rounds: the machine is shared, and a round may be slowed by others.
constexpr int kRounds = 3;

// Component and Curl are the best wall times in seconds, so throughput is MiB over seconds and the
// ratio is Curl/Component: for 140 MiB, component 2.00 s and curl 1.60 s give 70 and 88 MiB/s and
// a ratio of 0.80x. The component's peak RSS is read here, after all rounds, and shown beside the
// baseline taken before the first transfer.
void reportTransfer(const char* What, int64_t Bytes, double Component, double Curl, int64_t BaselineKiB,
                    int64_t CurlRssKiB, double ComponentCpu, double CurlCpu)
{
    const double mib = double(Bytes) / double(kMiB);
    say(QStringLiteral("%1 %2 MiB: component %3 s (%4 MiB/s), curl %5 s (%6 MiB/s), ratio %7x curl; "
                       "peak RSS component %8 MiB (%9 MiB before the first transfer), curl %10 MiB; "
                       "CPU per round component %11 s, curl %12 s")
            .arg(QLatin1String(What))
            .arg(mib, 0, 'f', 0)
            .arg(Component, 0, 'f', 2)
            .arg(mib / Component, 0, 'f', 0)
            .arg(Curl, 0, 'f', 2)
            .arg(mib / Curl, 0, 'f', 0)
            .arg(Curl / Component, 0, 'f', 2)
            .arg(double(processPeakRssKiB()) / 1024, 0, 'f', 1)
            .arg(double(BaselineKiB) / 1024, 0, 'f', 1)
            .arg(double(CurlRssKiB) / 1024, 0, 'f', 1)
            .arg(ComponentCpu, 0, 'f', 2)
            .arg(CurlCpu, 0, 'f', 2));
}

int listing()
{
    constexpr int kEntries = 100000;
    // The sandbox starts with 100000 entries under /big and serves them 2000 per page, so one
    // listing walks 50 pages.
    SandboxProcess sandbox({"--populate", QStringLiteral("/big:%1").arg(kEntries), "--page-size", "2000"});
    if (!sandbox.isRunning()) {
        say("sandbox: " + sandbox.errorText());
        return 1;
    }
    sandbox.exportEnvironment();
    auto box = component();
    TDropBoxItem folder;
    folder.SetPath("/big");
    for (const char* round : {"first listing", "repeated listing (empties the last one first)"}) {
        const double cpu = processCpuSeconds();
        const double wall = wallClock();
        // Only the GetFolderList call lies between the two pairs of readings, so the figures are
        // this process's CPU and wall time for one full listing.
        TCloudItems* items = box->GetFolderList(&folder);
        const double cpuUsed = processCpuSeconds() - cpu;
        const double wallUsed = wallClock() - wall;
        say(QStringLiteral("listing %1 entries in pages of 2000, %2: client CPU %3 s, wall %4 s")
                .arg(items ? items->Count() : 0)
                .arg(QLatin1String(round))
                .arg(cpuUsed, 0, 'f', 3)
                .arg(wallUsed, 0, 'f', 3));
        // A missing list or a count other than 100000 fails the benchmark with exit code 1.
        if (!items || items->Count() != kEntries)
            return 1;
    }
    return 0;
}

int upload()
{
    constexpr int64_t kSize = 140 * kMiB;
    QTemporaryDir local;
    const QString file = local.filePath("upload.bin");
    if (!makeFile(file, kSize))
        return 1;
    SandboxProcess sandbox;
    if (!sandbox.isRunning()) {
        say("sandbox: " + sandbox.errorText());
        return 1;
    }
    sandbox.exportEnvironment();
    auto box = component();
    box->SetUploadMode(umOverwrite);
    // Minimums start at 1e9 so the first round's figures replace them.
    double bestComponent = 1e9, bestCurl = 1e9, componentCpu = 1e9, curlCpu = 1e9;
    int64_t curlRss = 0;
    // Taken after the test file and the sandbox are set up, before any transfer.
    const int64_t baseline = processPeakRssKiB();
    for (int round = 0; round < kRounds; ++round) {
        const double start = wallClock();
        const double cpu = processCpuSeconds();
        TCloudItem* item = box->Upload(QStringLiteral("/bench"), file);
        bestComponent = std::min(bestComponent, wallClock() - start);
        componentCpu = std::min(componentCpu, processCpuSeconds() - cpu);
        // Returns at the first failed round, without a report.
        if (!item || item->Size() != kSize) {
            say("component upload failed");
            return 1;
        }
        // The same file, streamed with -T as the request body to /bench/curl.bin; the reply is
        // thrown away.
        const Usage curl = runCommand(
            "curl", curlCommon(sandbox, R"({"path": "/bench/curl.bin", "mode": "overwrite"})") +
                        QStringList{"-H", "Content-Type: application/octet-stream", "-T", file, "-o", "/dev/null",
                                    sandbox.baseUrl() + "/2/files/upload"});
        if (curl.exitCode != 0) {
            say("curl upload failed");
            return 1;
        }
        bestCurl = std::min(bestCurl, curl.wallSeconds);
        curlCpu = std::min(curlCpu, curl.cpuSeconds);
        // Curl's memory peak is the largest over the rounds, while the times keep the smallest.
        curlRss = std::max(curlRss, curl.peakRssKiB);
    }
    reportTransfer("upload", kSize, bestComponent, bestCurl, baseline, curlRss, componentCpu, curlCpu);
    return 0;
}

int download()
{
    constexpr int64_t kSize = 1024 * kMiB;
    QTemporaryDir data;
    // The file sits in the sandbox's data folder under files/, and the download asks for it as
    // /big.bin.
    QDir(data.path()).mkpath("files");
    if (!makeFile(data.filePath("files/big.bin"), kSize))
        return 1;
    SandboxProcess sandbox({"--data", data.path()});
    if (!sandbox.isRunning()) {
        say("sandbox: " + sandbox.errorText());
        return 1;
    }
    sandbox.exportEnvironment();
    auto box = component();
    QTemporaryDir local;
    const QString target = local.filePath("component.bin");
    const QString curlTarget = local.filePath("curl.bin");
    double bestComponent = 1e9, bestCurl = 1e9, componentCpu = 1e9, curlCpu = 1e9;
    int64_t curlRss = 0;
    const int64_t baseline = processPeakRssKiB();
    for (int round = 0; round < kRounds; ++round) {
        const double start = wallClock();
        const double cpu = processCpuSeconds();
        const bool ok = box->Download(QStringLiteral("/big.bin"), target);
        bestComponent = std::min(bestComponent, wallClock() - start);
        componentCpu = std::min(componentCpu, processCpuSeconds() - cpu);
        // A round counts only when Download reports success and the file on disk holds all 1 GiB.
        if (!ok || QFileInfo(target).size() != kSize) {
            say("component download failed");
            return 1;
        }
        // An empty body with its length, and no form content type.
        const Usage curl =
            runCommand("curl", curlCommon(sandbox, R"({"path": "/big.bin"})") +
                                   QStringList{"--data-binary", "", "-H", "Content-Type:", "-o", curlTarget,
                                               sandbox.baseUrl() + "/2/files/download"});
        // Curl's copy is checked for the full size as well.
        if (curl.exitCode != 0 || QFileInfo(curlTarget).size() != kSize) {
            say("curl download failed");
            return 1;
        }
        bestCurl = std::min(bestCurl, curl.wallSeconds);
        curlCpu = std::min(curlCpu, curl.cpuSeconds);
        curlRss = std::max(curlRss, curl.peakRssKiB);
    }
    reportTransfer("download", kSize, bestComponent, bestCurl, baseline, curlRss, componentCpu, curlCpu);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // With a mode argument one benchmark runs in this process; an unknown mode prints the usage
    // and exits with 2.
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == "listing")
        return listing();
    if (mode == "upload")
        return upload();
    if (mode == "download")
        return download();
    if (!mode.isEmpty()) {
        say("usage: dropbox_bench [listing|upload|download]");
        return 2;
    }
    int failures = 0;
    // Without an argument this same program is run once per mode; each non-zero exit adds one, so
    // the result is 1 if any benchmark failed.
    for (const char* each : {"listing", "upload", "download"})
        failures += runCommand(QCoreApplication::applicationFilePath(), {each}).exitCode != 0;
    return failures == 0 ? 0 : 1;
}
