#pragma once

class QTemporaryDir;

namespace testenv {

// Points HOME, XDG_CONFIG_HOME and the user's registry hive into Home (with a
// Documents folder) and drops the machine's proxies, so that no test touches
// the user's files or sends a request anywhere but 127.0.0.1.
void isolateUserFolders(const QTemporaryDir& Home);

// Call before the QApplication of a test that shows windows: offscreen when
// there is no display, the browser engine's own sandbox off (tests run as
// root), and shared GL contexts as the server sets them for the browser module.
void prepareWindows();

} // namespace testenv
