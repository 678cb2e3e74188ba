#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <optional>

namespace tzinfo {

// A transition rule in the Windows form: month (0 = none), weekday (0 = Sunday),
// occurrence in the month (1-4, 5 = last) and the local time of the change.
struct TransitionRule {
    int year = 0;
    int month = 0;
    int dayOfWeek = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Biases in minutes, UTC = local + bias.
struct ZoneInformation {
    int bias = 0;
    int standardBias = 0;
    int daylightBias = 0;
    TransitionRule standardDate;
    TransitionRule daylightDate;
};

// Unknown: the zone has no daylight time in that year.
enum class ZoneState { Unknown, Standard, Daylight };

// The zone's information for a year, derived from its transitions in that year.
ZoneInformation zoneInformation(const QTimeZone& zone, int year);
// The system zone's information for the present year and whether daylight
// time is in effect now.
ZoneState currentZoneInformation(ZoneInformation& info);

// The zone's UTC offset in seconds at a local wall-clock time; an ambiguous time
// counts as standard time; nothing for a time skipped at the start of daylight time.
std::optional<int> utcOffsetAtLocal(const QTimeZone& zone, const QDate& date, const QTime& time);
// The same for the system zone.
std::optional<int> utcOffsetAtLocal(const QDate& date, const QTime& time);

// The system zone as the TZ environment variable or the system configures it now.
QTimeZone systemZone();

} // namespace tzinfo
