#pragma once

#include "platform/MemoLines.h"

#include <QWidget>

class QPlainTextEdit;

// The main window: its whole client area is the read-only status memo.
class MemoWindow : public QWidget, public MemoLines {
    Q_OBJECT
public:
    MemoWindow(const QString& caption, int clientWidth, int clientHeight, bool echoToStderr,
               QWidget* parent = nullptr);

    void addLine(const QString& line) override;

private:
    QPlainTextEdit* m_memo;
};
