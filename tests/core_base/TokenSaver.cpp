/*
 * Runs as one child process of the concurrent-saver test. It points a TCloudBase at the store
 * named by its arguments, fills all five tokens with text built from one mark, and calls
 * SaveTokens the requested number of times. It exits with 0 on success, 1 when a save throws and 2
 * when fewer than seven arguments arrive.
 */
#include "TokenSaver.h"

#include "cloud/core/TCloudBase.h"

#include <QCoreApplication>

#include <cstdio>

int runTokenSaver(int argc, char** argv)
{
    if (argc < 7)
        return 2;
    QCoreApplication app(argc, argv);
    const QByteArray location = argv[2];
    TCloudBase base;
    TTokenDataSource source;
    if (location == "database") {
        source.SetDatabaseFile(QString::fromLocal8Bit(argv[3]));
        source.SetRecord(QString::fromLocal8Bit(argv[4]));
        base.PersistTokens()->SetLocation(plDatabase);
        base.PersistTokens()->SetDataSource(&source);
    } else {
        // Any location word other than database or registry selects the ini file.
        base.PersistTokens()->SetLocation(location == "registry" ? plRegistry : plIniFile);
        base.PersistTokens()->SetKey(QString::fromLocal8Bit(argv[3]));
        base.PersistTokens()->SetSection(QString::fromLocal8Bit(argv[4]));
    }
    // Every token of one saver carries the saver's mark, so a mixed set shows.
    const QString mark = QString::fromLocal8Bit(argv[5]);
    base.SetToken_Access(mark + "-access");
    base.SetToken_Auth(mark + "-auth");
    base.SetToken_Access_Secret(mark + "-as");
    base.SetToken_Auth_Secret(mark + "-aus");
    base.SetToken_Refresh(mark + "-refresh");
    // A rounds argument that is not a number gives 0, so nothing is saved.
    const int rounds = QByteArray(argv[6]).toInt();
    try {
        for (int i = 0; i < rounds; ++i)
            base.SaveTokens();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
