/*
 * Converts between a floating day count and calendar fields, ISO and other date texts, Unix
 * seconds, and local or UTC wall-clock time. The whole part of the value is days since 1899-12-30
 * and the fraction is the time of day. EncodeDateTime and DecodeDateTime are the base: every
 * parser builds fields and encodes them, and every formatter decodes through decode(). Zone-aware
 * operations ask tzinfo for the system zone's offset at a local wall-clock value (localOffsetAt)
 * or for its yearly daylight rules (isDaylightTime). Invalid fields, unparsable texts and skipped
 * local times raise Exception.
 */
#include "cloud/core/CloudDates.h"

#include "cloud/core/CloudText.h"
#include "platform/Exception.h"
#include "platform/TimeZone.h"

#include <QDate>

#include <cmath>

namespace {

// Day value of 1970-01-01 00:00, the base that EpochToTime, MSecToTime and DateTimeToMSec count
// from.
constexpr double kUnixEpoch = 25569.0;
constexpr int64_t kMSecsPerDay = 86400000;
// Julian day of the zero date; a day value is a Julian day minus this.
const qint64 kJulianDayZero = QDate(1899, 12, 30).toJulianDay();

QString pad(int value, int width)
{
    // Zero-fills on the left up to width; longer numbers are kept whole, so pad(12345, 4) gives
    // "12345".
    return QString::number(value).rightJustified(width, u'0');
}

struct Fields {
    int year, month, day, hour, minute, second, msec;
};

Fields decode(TDateTime dt)
{
    Fields f{};
    DecodeDateTime(dt, f.year, f.month, f.day, f.hour, f.minute, f.second, f.msec);
    return f;
}

// Writes yyyy-mm-ddThh:nn:ss with no fraction or zone; a yearWidth of 1 leaves the year unpadded.
QString delimitedDateTime(const Fields& f, int yearWidth)
{
    return pad(f.year, yearWidth) + u'-' + pad(f.month, 2) + u'-' + pad(f.day, 2) + u'T' +
           pad(f.hour, 2) + u':' + pad(f.minute, 2) + u':' + pad(f.second, 2);
}

// The number formed by the leading decimal digits of a window after leading
// spaces; 0 when there are none.
int leadingNumber(const QString& s, qsizetype first, qsizetype length)
{
    // A window that runs past the end of s is shorter or empty, which gives 0 rather than an
    // error.
    const QString window = s.mid(first, length);
    qsizetype pos = 0;
    while (pos < window.size() && window[pos] == u' ')
        ++pos;
    int value = 0;
    // For "2024-03-05", the window (5, 2) is "03", giving 3.
    for (; pos < window.size() && window[pos] >= u'0' && window[pos] <= u'9'; ++pos)
        value = value * 10 + (window[pos].unicode() - '0');
    return value;
}

// The date and time fields at their fixed positions; a zero date field counts as 1.
TDateTime isoFields(const QString& s, bool withTime)
{
    // Only the positions of yyyy-mm-ddThh:nn:ss are read and the separator characters are not
    // checked; fractions and zones are ignored. An empty text gives 0001-01-01 00:00, while a
    // month of 13 raises Exception in EncodeDateTime.
    const int year = leadingNumber(s, 0, 4);
    const int month = leadingNumber(s, 5, 2);
    const int day = leadingNumber(s, 8, 2);
    const int hour = withTime ? leadingNumber(s, 11, 2) : 0;
    const int minute = withTime ? leadingNumber(s, 14, 2) : 0;
    const int second = withTime ? leadingNumber(s, 17, 2) : 0;
    return EncodeDateTime(year == 0 ? 1 : year, month == 0 ? 1 : month, day == 0 ? 1 : day, hour,
                          minute, second, 0);
}

int strictInt(const QString& s)
{
    int32_t value = 0;
    if (!TryStrToInt(s, value))
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return value;
}

// hh:nn[:ss] with ":" as separator.
void parseTime(const QString& s, int& hour, int& minute, int& second)
{
    // "7:05" gives 7, 5, 0; an empty text splits into one part and raises Exception.
    const QStringList parts = s.trimmed().split(u':');
    bool ok = parts.size() == 2 || parts.size() == 3;
    int values[3] = {0, 0, 0};
    for (qsizetype i = 0; ok && i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        // A part of at most two characters that starts and ends with a digit is all digits, so
        // toInt cannot read a sign or space.
        ok = !part.isEmpty() && part.size() <= 2 && part[0].isDigit() && part.back().isDigit();
        if (ok)
            values[i] = part.toInt(&ok);
    }
    if (!ok || values[0] > 23 || values[1] > 59 || values[2] > 59)
        throw Exception(QStringLiteral("'%1' is not a valid time").arg(s));
    hour = values[0];
    minute = values[1];
    second = values[2];
}

// The date of a Windows transition rule in a year, at 00:00 (the rule's hour is not used).
TDateTime transitionDate(const tzinfo::TransitionRule& rule, int year)
{
    // A rule of all zeros means no transition that year.
    if (rule.year == 0 && rule.month == 0 && rule.day == 0)
        return 0;
    if (rule.month < 1 || rule.month > 12)
        return 0;
    const QDate first(year, rule.month, 1);
    // Qt numbers Monday 1 to Sunday 7; % 7 makes Sunday 0, the numbering rule.dayOfWeek is
    // compared in.
    const int firstWeekday = first.dayOfWeek() % 7;
    // First such weekday of the month: March 2024 starts on Friday (5), so a Sunday rule gives (0
    // - 5 + 7) % 7 = 2 days later, 3 March.
    QDate date = first.addDays((rule.dayOfWeek - firstWeekday + 7) % 7);
    // rule.day 2 to 4 picks the n-th occurrence, 5 the last one in the month, and any other value
    // except 1 falls back to the 1st.
    if (rule.day >= 2 && rule.day <= 4) {
        date = date.addDays(7 * (rule.day - 1));
    } else if (rule.day == 5) {
        while (date.addDays(7).month() == rule.month)
            date = date.addDays(7);
    } else if (rule.day != 1) {
        date = first;
    }
    return double(date.toJulianDay() - kJulianDayZero);
}

bool isDaylightTime(TDateTime x, bool zoneHasDaylight)
{
    if (!zoneHasDaylight)
        return false;
    const int year = decode(x).year;
    const tzinfo::ZoneInformation info = tzinfo::zoneInformation(tzinfo::systemZone(), year);
    // A zero daylight month means the zone observes no daylight time that year.
    if (info.daylightDate.month == 0)
        return false;
    const TDateTime D = transitionDate(info.daylightDate, year);
    const TDateTime S = transitionDate(info.standardDate, year);
    // When daylight time starts before standard time in the calendar year, it lies between the two
    // dates; otherwise it wraps over the year end, as in southern zones.
    if (D <= S)
        return D <= x && x < S;
    return x < S || x >= D;
}

// The local zone's offset in seconds at a local wall-clock value; the skipped
// hour at the start of daylight time has none.
int localOffsetAt(TDateTime dt)
{
    // The offset is in seconds east of UTC; IsoToDateTime and DateTimeToMSec depend on that sign.
    const Fields f = decode(dt);
    const std::optional<int> offset =
        tzinfo::utcOffsetAtLocal(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second, f.msec));
    if (!offset)
        throw Exception(QStringLiteral("%1 is not a valid local time: the clocks skip it")
                            .arg(delimitedDateTime(f, 4).replace(u'T', u' ')));
    return *offset;
}

} // namespace

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int MilliSecond)
{
    // daysInMonth covers leap years, so 29 February is accepted only in leap years.
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
        Day > QDate(Year, Month, 1).daysInMonth())
        throw Exception(QStringLiteral("Invalid date: year %1, month %2, day %3").arg(Year).arg(Month).arg(Day));
    if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 || Second < 0 || Second > 59 ||
        MilliSecond < 0 || MilliSecond > 999)
        throw Exception(QStringLiteral("Invalid time: %1:%2:%3.%4")
                            .arg(pad(Hour, 2), pad(Minute, 2), pad(Second, 2), pad(MilliSecond, 3)));
    // 1900-01-01 12:00 gives 2 days + 0.5 = 2.5; 1899-12-29 06:00 gives -1 - 0.25 = -1.25.
    const double days = double(QDate(Year, Month, Day).toJulianDay() - kJulianDayZero);
    const double time =
        double(((int64_t(Hour) * 60 + Minute) * 60 + Second) * 1000 + MilliSecond) / double(kMSecsPerDay);
    // Before 1899-12-30 the value is negative and its fraction still counts forward in the day.
    return days < 0 ? days - time : days + time;
}

void DecodeDateTime(TDateTime dt, int& Year, int& Month, int& Day, int& Hour, int& Minute, int& Second,
                    int& MilliSecond)
{
    // Years 1 to 9999 only; anything else (including NaN) is not a date.
    if (!(dt > -693594.0 && dt < 2958466.0))
        throw Exception(QStringLiteral("Invalid date-time value %1").arg(dt));
    // trunc rounds toward zero and the fraction is read without its sign, so -1.25 decodes back to
    // day -1 at 06:00.
    double days = std::trunc(dt);
    auto msec = int64_t(std::llround(std::fabs(dt - days) * double(kMSecsPerDay)));
    // A time that rounds up to a full day, such as 23:59:59.9996, carries into the next day as
    // 00:00:00.000.
    if (msec >= kMSecsPerDay) {
        msec -= kMSecsPerDay;
        days += 1;
    }
    const QDate date = QDate::fromJulianDay(kJulianDayZero + int64_t(days));
    Year = date.year();
    Month = date.month();
    Day = date.day();
    Hour = int(msec / 3600000);
    Minute = int(msec / 60000 % 60);
    Second = int(msec / 1000 % 60);
    MilliSecond = int(msec % 1000);
}

TDateTime Now()
{
    // Converting from UTC gives the system zone's wall clock, whatever the process's own
    // local-time setting.
    const QDateTime local = QDateTime::currentDateTimeUtc().toTimeZone(tzinfo::systemZone());
    const QDate d = local.date();
    const QTime t = local.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

TDateTime TCloudDates::IsoToDateTime(const QString& s)
{
    // Same fixed-position reading with no zone handling: the value is the text's own wall-clock
    // time.
    return isoFields(s, true);
}

TDateTime TCloudDates::IsoToDateTime(const QString& s, bool IsUTC)
{
    const TDateTime v = isoFields(s, true);
    int offset = 0; // minutes east of UTC written in the text
    // Only a sign right after the seconds is read, as in "+02:00"; "Z", a fraction or a missing
    // offset count as 0.
    if (s.size() > 20 && (s[19] == u'+' || s[19] == u'-')) {
        offset = leadingNumber(s, 20, 2) * 60 + leadingNumber(s, 23, 2);
        if (s[19] == u'-')
            offset = -offset;
    }
    if (IsUTC)
        return offset != 0 ? v - offset / 1440.0 : v;
    // Otherwise the result is local wall-clock time; the local offset is taken at the text's own
    // wall time, which raises Exception if the clocks skip it. Text +02:00 with local +01:00 gives
    // d = 60, moving the value back one hour.
    const int local = localOffsetAt(v) / 60;
    const int d = offset - local;
    if (d == 0)
        return v;
    if (std::abs(d) >= 1440)
        throw Exception(QStringLiteral("Time zone difference of %1 minutes in '%2' reaches a full day")
                            .arg(d)
                            .arg(s));
    return v - d / 1440.0;
}

TDateTime TCloudDates::IsoToDate(const QString& s)
{
    return isoFields(s, false);
}

TDateTime TCloudDates::LongDateStrToDateTime(const QString& s)
{
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Reads "Www Mon dd hh:nn:ss ... yyyy": the month name after four characters, the day after
    // it, the time after the next space, the year from the last four characters. An unknown month
    // name leaves January.
    QString rest = s.mid(4);
    int month = 1;
    for (int i = 0; i < 12; ++i) {
        if (rest.left(3) == QLatin1String(kMonths[i]))
            month = i + 1;
    }
    const int year = strictInt(s.right(4));
    rest = rest.mid(4);
    const int day = strictInt(rest.left(2).trimmed());
    const qsizetype space = rest.indexOf(u' ');
    rest = space < 0 ? QString() : rest.mid(space + 1);
    int hour = 0, minute = 0, second = 0;
    parseTime(rest.left(8), hour, minute, second);
    return EncodeDateTime(year, month, day, hour, minute, second, 0);
}

TDateTime TCloudDates::EpochToTime(const QString& s)
{
    // Whole seconds as a 32-bit integer: "86400" gives 25570, 1970-01-02 00:00.
    return kUnixEpoch + strictInt(s) / 86400.0;
}

TDateTime TCloudDates::MSecToTime(int64_t mSec)
{
    return kUnixEpoch + double(mSec) / 1000.0 / 86400.0;
}

QString TCloudDates::DateTimeToIso(TDateTime dt)
{
    // Basic format with no separators, such as "20240305T070809".
    const Fields f = decode(dt);
    return pad(f.year, 4) + pad(f.month, 2) + pad(f.day, 2) + u'T' + pad(f.hour, 2) + pad(f.minute, 2) +
           pad(f.second, 2);
}

QString TCloudDates::DateTimeToIsoDelimited(TDateTime dt)
{
    // Milliseconds are always written as 000 and the "Z" is appended to the value as it is, with
    // no zone conversion.
    return DateTimeToIsoDelimitedNoMS(dt) + QLatin1String(".000Z");
}

QString TCloudDates::DateTimeToIsoDelimitedNoMS(TDateTime dt)
{
    return delimitedDateTime(decode(dt), 4);
}

// The offset comes from the zone's state now, not at dt. A positive bias lies west of UTC, so a
// bias of 300 in standard time gives "-05"; daylight time adds daylightBias first. Only whole
// hours are written, and the minutes are always ":00".
QString TCloudDates::DateTimeToWL(TDateTime dt)
{
    tzinfo::ZoneInformation info;
    const tzinfo::ZoneState state = tzinfo::currentZoneInformation(info);
    QString offset;
    if (state == tzinfo::ZoneState::Daylight) {
        offset = info.bias > 0 ? u'-' + pad((info.bias + info.daylightBias) / 60, 2)
                               : u'+' + pad((-info.bias - info.daylightBias) / 60, 2);
    } else if (info.bias == 0) {
        offset = QStringLiteral("+00");
    } else {
        offset = info.bias > 0 ? u'-' + pad(info.bias / 60, 2) : u'+' + pad(-info.bias / 60, 2);
    }
    return delimitedDateTime(decode(dt), 1) + offset + QLatin1String(":00");
}

QString TCloudDates::DateToWL(TDateTime d)
{
    const Fields f = decode(d);
    // Always midnight with a "Z" suffix; the year is unpadded.
    return pad(f.year, 1) + u'-' + pad(f.month, 2) + u'-' + pad(f.day, 2) + QLatin1String("T00:00:00Z");
}

QString TCloudDates::DateTimeToMSec(TDateTime dt)
{
    // The local value is moved to UTC with the offset at that value, then written as whole seconds
    // since 1970-01-01 UTC: local 1970-01-01 01:00 at +01:00 gives "0". Skipped local times raise
    // Exception.
    const TDateTime utc = dt - localOffsetAt(dt) / 86400.0;
    // Rounding to nearest, ties to even, as the default floating-point mode does.
    return QString::number(int64_t(std::nearbyint((utc - kUnixEpoch) * 86400.0)));
}

TDateTime TCloudDates::DateTimeToDaylightSavings(TDateTime dt)
{
    tzinfo::ZoneInformation info;
    const bool zoneHasDaylight = tzinfo::currentZoneInformation(info) != tzinfo::ZoneState::Unknown;
    // When the daylight state now differs from the value's, the value moves one hour: now in
    // standard time and the value in summer gives an hour earlier.
    const bool nowDaylight = isDaylightTime(Now(), zoneHasDaylight);
    const bool valueDaylight = isDaylightTime(dt, zoneHasDaylight);
    TDateTime shifted = dt;
    if (!nowDaylight && valueDaylight)
        shifted -= 1.0 / 24;
    else if (nowDaylight && !valueDaylight)
        shifted += 1.0 / 24;
    const Fields f = decode(shifted);
    // Re-encoding drops the milliseconds.
    return EncodeDateTime(f.year, f.month, f.day, f.hour, f.minute, f.second, 0);
}
