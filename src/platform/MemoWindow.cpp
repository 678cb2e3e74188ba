/*
 * A top-level widget that is both the visible status memo and its MemoLines record: the base
 * stores each added line and echoes it when asked, then the line is appended to the read-only text
 * view that fills the whole window.
 */
#include "platform/MemoWindow.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QVBoxLayout>

MemoWindow::MemoWindow(const QString& caption, int clientWidth, int clientHeight, bool echoToStderr,
                       QWidget* parent)
    : QWidget(parent), MemoLines(echoToStderr), m_memo(new QPlainTextEdit(this))
{
    setWindowTitle(caption);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    m_memo->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_memo);
    resize(clientWidth, clientHeight);
}

void MemoWindow::addLine(const QString& line)
{
    MemoLines::addLine(line);
    m_memo->appendPlainText(line);
}
