/*
 * Entry point of the platform test binary, which also runs as its own child writer. With exactly
 * four arguments after the program name and a first one starting with --write-, it skips Google
 * Test and calls runChildWriter. runTwoWriters starts two such children on the same file and waits
 * for both, so the store tests can check that concurrent writers lose nothing.
 */
#include "ChildWriter.h"

#include "platform/IniFileStore.h"
#include "platform/RegistryStore.h"

#include <QApplication>
#include <QProcess>

#include <gtest/gtest.h>

int runChildWriter(const QStringList& args)
{
    // Indexes follow main's check: 1 is the mode, 2 the file, 3 the tag, 4 the count; a count that
    // is not a number becomes 0 and writes nothing.
    const QString file = args.at(2), tag = args.at(3);
    const int count = args.at(4).toInt();
    if (args.at(1) == QLatin1String("--write-registry")) {
        // Only the user hive is written; the machine file gets a derived name beside it.
        RegistryStore store(file, file + QStringLiteral(".machine"));
        for (int i = 0; i < count; ++i)
            store.writeString(RegistryHive::CurrentUser, QStringLiteral("Shared\\Key"),
                              tag + QLatin1Char('_') + QString::number(i), QString::number(i));
    } else {
        // Any mode other than --write-registry writes the INI file.
        IniFileStore ini;
        for (int i = 0; i < count; ++i)
            ini.writeString(file, QStringLiteral("shared"), tag + QLatin1Char('_') + QString::number(i),
                            QString::number(i));
    }
    // Reached only when every write returns; an uncaught exception ends the process abnormally,
    // and runTwoWriters then reports failure.
    return 0;
}

bool runTwoWriters(const QString& mode, const QString& file, int count)
{
    QProcess a, b;
    const QString self = QCoreApplication::applicationFilePath();
    // Both children start before either is waited on, so their writes overlap.
    a.start(self, {mode, file, QStringLiteral("a"), QString::number(count)});
    b.start(self, {mode, file, QStringLiteral("b"), QString::number(count)});
    // -1 waits with no time limit.
    const bool finished = a.waitForFinished(-1) && b.waitForFinished(-1);
    return finished && a.exitCode() == 0 && b.exitCode() == 0 && a.exitStatus() == QProcess::NormalExit
        && b.exitStatus() == QProcess::NormalExit;
}

int main(int argc, char** argv)
{
    // Children are recognised before any GUI setup and run with a plain QCoreApplication.
    if (argc == 5 && QByteArray(argv[1]).startsWith("--write-")) {
        QCoreApplication app(argc, argv);
        return runChildWriter(app.arguments());
    }
    // The main window's test needs a GUI application; nothing is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
