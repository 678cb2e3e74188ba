/*
 * Checks that MemoLines::saveToFile replaces the whole file on every save, ends every line (the
 * last one included) with CRLF, keeps non-ASCII text as UTF-8, gives the file owner-only read
 * access and returns false when the folder is missing.
 */
#include "platform/MemoLines.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(MemoLinesTest, SaveReplacesTheFileWithEveryLineEndedByCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("OrvCloudStorage_exceptions.txt"));
    MemoLines memo;
    memo.addLine(QStringLiteral("Conectando..."));
    ASSERT_TRUE(memo.saveToFile(path));
    memo.addLine(QStringLiteral("No pudo realizarse la conexión"));
    ASSERT_TRUE(memo.saveToFile(path));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("Conectando...\r\nNo pudo realizarse la conexión\r\n"));
    EXPECT_FALSE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther));
    EXPECT_FALSE(memo.saveToFile(dir.filePath(QStringLiteral("missing/folder/x.txt"))));
}
