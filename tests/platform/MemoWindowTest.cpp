/*
 * Builds a MemoWindow with a title, a 447 by 339 size and false as its last argument, adds two
 * lines and shows it; its QPlainTextEdit child must be read-only, cover the whole client rect and
 * join the lines with a plain newline.
 */
#include "platform/MemoWindow.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

TEST(MemoWindowTest, ShowsEveryLineInAReadOnlyMemoFillingTheClientArea)
{
    MemoWindow window(QStringLiteral("Orvane - ZevoreRizodiv"), 447, 339, false);
    window.addLine(QStringLiteral("Conectando..."));
    window.addLine(QStringLiteral("Subiendo el archivo..."));
    window.show();

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orvane - ZevoreRizodiv"));
    EXPECT_EQ(window.size(), QSize(447, 339));
    auto* memo = window.findChild<QPlainTextEdit*>();
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->geometry(), window.rect());
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Conectando...\nSubiendo el archivo..."));
    EXPECT_EQ(window.lines().size(), 2);
}
