#pragma once

#include <QStringList>

enum class StartMode { Standalone, Automation, RegServer, UnregServer, RegServerPerUser, UnregServerPerUser };

// The start mode the command line asks for: a switch introduced by "-" or "/",
// letter case ignored; none of the known switches means standalone.
StartMode parseStartMode(const QStringList& arguments);
