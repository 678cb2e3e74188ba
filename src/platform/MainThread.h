#pragma once

#include <functional>

namespace mainthread {

// Queues work from any thread to the main thread. Items run in the order they
// were queued, from the main event loop and from inside a modal dialog's loop.
void post(std::function<void()> work);

// Runs the pending events of the main thread (the transfer progress pump).
void processMessages();

} // namespace mainthread
