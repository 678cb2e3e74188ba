#include "platform/TimeZone.h"

#include <algorithm>
#include <vector>

namespace tzinfo {
namespace {

QDateTime utcAt(const QDate& date, const QTime& time)
{
    return QDateTime(date, time, QTimeZone::utc());
}

// The rule of a transition, from the local wall-clock time just before it.
TransitionRule ruleOf(const QDateTime& localBefore)
{
    const QDate date = localBefore.date();
    TransitionRule rule;
    rule.month = date.month();
    rule.dayOfWeek = date.dayOfWeek() % 7;
    rule.day = date.day() + 7 > date.daysInMonth() ? 5 : (date.day() - 1) / 7 + 1;
    rule.hour = localBefore.time().hour();
    rule.minute = localBefore.time().minute();
    rule.second = localBefore.time().second();
    return rule;
}

} // namespace

ZoneInformation zoneInformation(const QTimeZone& zone, int year)
{
    ZoneInformation info;
    const QDateTime midYear = utcAt(QDate(year, 7, 1), QTime(0, 0));
    info.bias = -zone.standardTimeOffset(midYear) / 60;
    if (!zone.hasTransitions())
        return info;

    // Daylight time is the part of the year with the higher offset: this also
    // reads zones that model their winter as a negative daylight offset.
    const QDateTime from = utcAt(QDate(year, 1, 1), QTime(0, 0)).addDays(-1);
    const QDateTime to = utcAt(QDate(year + 1, 1, 1), QTime(0, 0)).addDays(1);
    std::optional<QDateTime> daylightStart, standardStart;
    int lowOffset = 0, highOffset = 0;
    for (const QTimeZone::OffsetData& t : zone.transitions(from, to)) {
        const QDateTime justBefore = t.atUtc.addSecs(-1);
        const int before = zone.offsetFromUtc(justBefore);
        const int after = t.offsetFromUtc;
        const bool daylightChange = t.daylightTimeOffset != 0 || zone.daylightTimeOffset(justBefore) != 0;
        if (before == after || !daylightChange)
            continue;
        const QDateTime localBefore = t.atUtc.addSecs(before); // local wall clock, kept as UTC
        if (localBefore.date().year() != year)
            continue;
        if (after > before && !daylightStart) {
            daylightStart = localBefore;
            lowOffset = before;
            highOffset = after;
        } else if (after < before && !standardStart) {
            standardStart = localBefore;
        }
    }
    if (!daylightStart || !standardStart)
        return info;
    info.bias = -lowOffset / 60;
    info.daylightBias = -(highOffset - lowOffset) / 60;
    info.daylightDate = ruleOf(*daylightStart);
    info.standardDate = ruleOf(*standardStart);
    return info;
}

QTimeZone systemZone()
{
    // TZ is read on every call so that a process (or a test) that changes it is followed.
    QByteArray id = qgetenv("TZ");
    if (id.startsWith(':'))
        id.remove(0, 1);
    if (!id.isEmpty()) {
        QTimeZone zone(id);
        if (zone.isValid())
            return zone;
    }
    return QTimeZone::systemTimeZone();
}

ZoneState currentZoneInformation(ZoneInformation& info)
{
    const QTimeZone zone = systemZone();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    info = zoneInformation(zone, now.toTimeZone(zone).date().year());
    if (info.daylightDate.month == 0)
        return ZoneState::Unknown;
    return zone.offsetFromUtc(now) > -info.bias * 60 ? ZoneState::Daylight : ZoneState::Standard;
}

std::optional<int> utcOffsetAtLocal(const QTimeZone& zone, const QDate& date, const QTime& time)
{
    const QDateTime wall = utcAt(date, time);
    // The offsets in force around that wall-clock time; each is right when the
    // instant it implies carries that very offset.
    std::vector<int> valid;
    for (int days : {-2, 0, 2}) {
        const int candidate = zone.offsetFromUtc(wall.addDays(days));
        if (zone.offsetFromUtc(wall.addSecs(-candidate)) == candidate)
            valid.push_back(candidate);
    }
    if (valid.empty())
        return std::nullopt;
    // Of the two readings of a repeated hour, standard time has the lower offset.
    return *std::min_element(valid.begin(), valid.end());
}

std::optional<int> utcOffsetAtLocal(const QDate& date, const QTime& time)
{
    return utcOffsetAtLocal(systemZone(), date, time);
}

} // namespace tzinfo
