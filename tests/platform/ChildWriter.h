#pragma once

#include <QStringList>

// The test binary doubles as a second writer process: started with
// "--write-registry <hive file> <tag> <count>" or "--write-ini <ini file> <tag> <count>"
// it writes <count> entries named <tag>_<i> and exits.
int runChildWriter(const QStringList& args);

// Starts two child writers at once with tags "a" and "b" and waits for both; true when both exit 0.
bool runTwoWriters(const QString& mode, const QString& file, int count);
