#pragma once

#include <QStringList>

#include <cstdint>

// Resources of this process and of a command run to its end.
struct Usage {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    int64_t peakRssKiB = 0;
    int exitCode = -1;
};

double wallClock();
// User plus system CPU time of this process so far.
double processCpuSeconds();
// Peak resident set of this process so far.
int64_t processPeakRssKiB();
// Runs Program with Arguments (no shell) and waits for it.
Usage runCommand(const QString& Program, const QStringList& Arguments);
