/*
 * Path helper: "a/b" becomes "/a/b", and "/a/b" comes back unchanged.
 */
#include "cloud/dropbox/DropBoxPaths.h"

QString dropBoxLeadingSlash(const QString& Path)
{
    return Path.startsWith(QLatin1Char('/')) ? Path : QLatin1Char('/') + Path;
}
