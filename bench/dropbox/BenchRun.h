#pragma once

#include <QString>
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

// Prints a line at once, so a long run shows its progress.
void say(const QString& line);
// A file of Size bytes whose content does not compress.
bool makeFile(const QString& Path, int64_t Size);
