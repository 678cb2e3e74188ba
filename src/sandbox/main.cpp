// orv_sandbox: a local HTTPS peer that answers like the Dropbox HTTP API v2, for
// tests, demonstrations and offline development. See SandboxOptions::usage().
#include "SandboxOptions.h"
#include "SandboxServer.h"
#include "TlsIdentity.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pthread.h>
#include <string>
#include <thread>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8"); // case folding of non-ASCII names
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help") {
            std::fputs(SandboxOptions::usage(), stdout);
            return 0;
        }
    }
    SandboxOptions options;
    std::string error;
    if (!options.parse(argc, argv, error)) {
        std::fprintf(stderr, "orv_sandbox: %s\n%s", error.c_str(), SandboxOptions::usage());
        return 2;
    }

    // Stop on SIGTERM and SIGINT through a thread of our own, so the server is
    // never stopped from inside a signal handler. Blocked before any thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    bool temporary = options.dataDir.empty();
    fs::path dataDir = options.dataDir;
    if (temporary) {
        std::string pattern = (fs::temp_directory_path() / "orv_sandbox.XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("orv_sandbox: mkdtemp");
            return 1;
        }
        dataDir = pattern;
    }

    int status = 0;
    try {
        fs::create_directories(dataDir);
        TlsIdentity tls;
        if (options.certFile.empty()) {
            tls = TlsIdentity::makeThrowaway(dataDir / "tls");
        } else {
            tls.certFile = options.certFile;
            tls.keyFile = options.keyFile;
            tls.caFile = options.caFile.empty() ? options.certFile : options.caFile;
        }
        SandboxServer server(options, dataDir, tls);
        int port = server.bind();
        if (port < 0) {
            std::fprintf(stderr, "orv_sandbox: cannot serve on 127.0.0.1:%d (certificate or port)\n", options.port);
            status = 1;
        } else {
            // Stopping does not wait for idle keep-alive connections to time out
            // (seconds per test otherwise): uploads reach the store only by an
            // atomic rename, so cutting requests short cannot leave it half-written.
            std::thread stopper([&server, stopSignals, temporary, dataDir] {
                int signal = 0;
                sigwait(&stopSignals, &signal);
                server.stop();
                if (temporary) {
                    std::error_code ignored;
                    fs::remove_all(dataDir, ignored);
                }
                std::fflush(stdout);
                std::_Exit(0);
            });
            stopper.detach();
            std::printf("READY port=%d ca=%s url=https://127.0.0.1:%d\n", port, fs::absolute(tls.caFile).c_str(),
                        port);
            std::fflush(stdout);
            server.run();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orv_sandbox: %s\n", e.what());
        status = 1;
    }
    if (temporary) {
        std::error_code ignored;
        fs::remove_all(dataDir, ignored);
    }
    return status;
}
