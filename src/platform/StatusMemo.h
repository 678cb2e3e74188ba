#pragma once

#include <QString>

// The status memo of the main window as the controller sees it: lines are only
// ever added, and the whole of them can be saved to a text file.
class IStatusMemo {
public:
    virtual ~IStatusMemo() = default;
    virtual void addLine(const QString& line) = 0;
    // Creates or replaces the file with every line so far, each ended by CR LF,
    // in the locale's character set. False when the file cannot be written.
    virtual bool saveToFile(const QString& path) const = 0;
};
