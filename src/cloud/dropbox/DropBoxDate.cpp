#include "cloud/dropbox/TDuvCustomDropBox.h"

#include "cloud/core/CloudDates.h"

namespace {

// Whole decimal number with optional leading blanks and sign; 0 for anything else.
int decimalValue(const QString& Text)
{
    bool ok = false;
    const int value = Text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

// The text before the first Separator, removed from s together with the
// separator; empty (and s unchanged) when there is none.
QString takeBefore(QString& s, QChar Separator)
{
    const qsizetype at = s.indexOf(Separator);
    if (at < 0)
        return QString();
    const QString piece = s.left(at);
    s.remove(0, at + 1);
    return piece;
}

int monthNumber(const QString& Text)
{
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i) {
        if (Text == QLatin1String(kMonths[i]))
            return i + 1;
    }
    return 1;
}

} // namespace

TDateTime TDuvCustomDropBox::DropBoxDate(const QString& s)
{
    QString rest = s;
    // The weekday, its comma and the blank after it.
    rest.remove(0, rest.indexOf(QLatin1Char(',')) + 2);
    const int day = decimalValue(takeBefore(rest, u' '));
    const int month = monthNumber(takeBefore(rest, u' '));
    const int year = decimalValue(takeBefore(rest, u' '));
    const int hour = decimalValue(takeBefore(rest, u':'));
    const int minute = decimalValue(takeBefore(rest, u':'));
    const int second = decimalValue(takeBefore(rest, u' '));
    return EncodeDateTime(year, month, day, hour, minute, second, 0);
}
