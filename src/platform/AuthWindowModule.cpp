#include "platform/AuthWindowModule.h"

#include "platform/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace authwindowmodule {
namespace {

// Next to the executable first, then where the build put it.
QStringList candidatePaths()
{
    QStringList paths;
    if (QCoreApplication::instance())
        paths << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(ORV_AUTHWINDOW_FILE_NAME));
    paths << QStringLiteral(ORV_AUTHWINDOW_BUILD_PATH);
    return paths;
}

CreateAuthWindowFunction loadFactory()
{
    QStringList failures;
    for (const QString& path : candidatePaths()) {
        if (!QFileInfo::exists(path))
            continue;
        // Never unloaded: the engine's threads outlive any one window.
        auto* library = new QLibrary(path);
        if (auto factory = reinterpret_cast<CreateAuthWindowFunction>(library->resolve(kCreateAuthWindowSymbol)))
            return factory;
        failures << library->errorString();
        delete library;
    }
    if (failures.isEmpty())
        failures << QStringLiteral("not found in %1").arg(candidatePaths().join(QStringLiteral(", ")));
    throw Exception(QStringLiteral("The sign-in window module cannot be loaded: %1").arg(failures.join(QStringLiteral("; "))));
}

} // namespace

std::unique_ptr<IAuthWindow> createWindow()
{
    // Loaded after the application object, the engine cannot set this itself
    // any more and would crash on the missing shared context.
    if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts))
        throw Exception(QStringLiteral("The sign-in window needs Qt::AA_ShareOpenGLContexts set before the application "
                                       "object is created"));
    // Loaded by the main thread only, as the window belongs to it; a failed
    // load is tried again next time, in case the file has since appeared.
    static CreateAuthWindowFunction factory = nullptr;
    if (!factory)
        factory = loadFactory();
    return std::unique_ptr<IAuthWindow>(factory());
}

} // namespace authwindowmodule
