#include "platform/MemoLines.h"

#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>

#include <cstdio>

void MemoLines::addLine(const QString& line)
{
    m_lines.append(line);
    if (m_echo) {
        const QByteArray text = line.toLocal8Bit() + '\n';
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        std::fflush(stderr);
    }
}

bool MemoLines::saveToFile(const QString& path) const
{
    QStringEncoder encode(QStringConverter::System);
    QByteArray text;
    for (const QString& line : m_lines) {
        text += encode(line);
        text += "\r\n";
    }
    // Written whole or not at all: a reader never finds half a report.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The lines can carry the token texts of a connection.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(text);
    return file.commit();
}
