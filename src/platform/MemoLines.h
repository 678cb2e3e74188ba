#pragma once

#include "platform/StatusMemo.h"

#include <QStringList>

// The memo's lines without any window: what the main window shows and what a
// failure saves. With echo on (no display) every line also goes to stderr.
class MemoLines : public IStatusMemo {
public:
    explicit MemoLines(bool echoToStderr = false) : m_echo(echoToStderr) {}

    void addLine(const QString& line) override;
    bool saveToFile(const QString& path) const override;
    const QStringList& lines() const { return m_lines; }

private:
    QStringList m_lines;
    bool m_echo;
};
