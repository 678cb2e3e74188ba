#pragma once

#include <QString>

// Each test process runs inside a session bus of its own (dbus-run-session),
// started by main() after it has prepared a private root folder: a copy of the
// server executable, an activation file for it in a services folder found
// through XDG_DATA_DIRS, and XDG_* / ORV_* variables pointing into the root.
// The bus and every server it activates inherit that environment.
namespace privatebus {

// The private root folder of this test process.
QString root();
// The copy of the server that the bus activates (its folder takes the exceptions file).
QString serverExecutable();

} // namespace privatebus
