#pragma once

#include <functional>

class QObject;

namespace mainthread {

// Queues work from any thread to the main thread. Items run in the order they
// were queued, from the main event loop and from inside a modal dialog's loop.
void post(std::function<void()> work);

// The same, for work that belongs to Owner (an object of the main thread):
// when Owner is destroyed before its turn comes, the work is dropped. Keeps
// the same order as the other form.
void post(QObject* Owner, std::function<void()> work);

// Runs the pending events of the main thread (the transfer progress pump).
void processMessages();

} // namespace mainthread
