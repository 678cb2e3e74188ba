#pragma once

#include <QString>

// Puts "/" in front of a cloud path that does not begin with one ("" becomes "/").
QString dropBoxLeadingSlash(const QString& Path);
