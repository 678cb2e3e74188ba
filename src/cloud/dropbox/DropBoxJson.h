#pragma once

#include <QByteArray>
#include <QString>

// JSON string literals (quotes included) for request bodies and the
// Dropbox-API-Arg header, so that any name reaches the service as written.

// UTF-8 bytes; quote, backslash, control characters and DEL escaped.
QByteArray dropBoxJsonString(const QString& Text);
// Pure ASCII as the header demands: in addition every non-ASCII character is
// written as \uXXXX (characters beyond the BMP as their surrogate pair).
QString dropBoxHeaderJsonString(const QString& Text);
