#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace mainthread {

void post(std::function<void()> work)
{
    // A queued call on the application object runs in the main thread's event
    // queue, in order, whichever loop (main or modal) is draining it.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void post(QObject* Owner, std::function<void()> work)
{
    QMetaObject::invokeMethod(Owner, std::move(work), Qt::QueuedConnection);
}

void processMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace mainthread
