/*
 * Checks the tzinfo helpers against Qt's zone data. zoneInformation turns a zone and a year into a
 * Windows-style record: a base bias in minutes, positive west of UTC, plus daylight and standard
 * transition rules. utcOffsetAtLocal gives the UTC offset in seconds for a wall-clock time, or
 * nothing for a time that a forward shift skips. SCOPED_TRACE names the zone whose field failed.
 */
#include "platform/TimeZone.h"

#include <gtest/gtest.h>

namespace {

// Each expected rule has weekday 0, the weekday's occurrence in the month in day, and a whole
// hour. An occurrence of 5 means the last such weekday, as in Madrid's March and October rules.
void expectRule(const tzinfo::TransitionRule& rule, int month, int dayOfWeek, int occurrence, int hour)
{
    EXPECT_EQ(rule.month, month);
    EXPECT_EQ(rule.dayOfWeek, dayOfWeek);
    EXPECT_EQ(rule.day, occurrence);
    EXPECT_EQ(rule.hour, hour);
    EXPECT_EQ(rule.minute, 0);
}

} // namespace

TEST(TimeZone, WindowsInformationOfAYear)
{
    struct Case {
        const char* zone;
        int bias, daylightBias;
        int daylightMonth, daylightOccurrence, daylightHour;
        int standardMonth, standardOccurrence, standardHour;
    };
    // The bias is minus the standard offset in minutes: Madrid at UTC+1 gives -60. Sydney's
    // daylight rule starts in October and ends in April. Dublin is still expected as standard bias
    // 0 with a daylight bias of -60.
    const Case cases[] = {
        {"Europe/Madrid", -60, -60, 3, 5, 2, 10, 5, 3},
        {"America/New_York", 300, -60, 3, 2, 2, 11, 1, 2},
        {"Australia/Sydney", -600, -60, 10, 1, 2, 4, 1, 3},
        {"Europe/Dublin", 0, -60, 3, 5, 1, 10, 5, 2}, // winter written as negative daylight time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        const tzinfo::ZoneInformation info = tzinfo::zoneInformation(QTimeZone(c.zone), 2024);
        EXPECT_EQ(info.bias, c.bias);
        EXPECT_EQ(info.standardBias, 0);
        EXPECT_EQ(info.daylightBias, c.daylightBias);
        expectRule(info.daylightDate, c.daylightMonth, 0, c.daylightOccurrence, c.daylightHour);
        expectRule(info.standardDate, c.standardMonth, 0, c.standardOccurrence, c.standardHour);
    }
    for (const char* zone : {"Asia/Kolkata", "UTC"}) {
        SCOPED_TRACE(zone);
        const tzinfo::ZoneInformation info = tzinfo::zoneInformation(QTimeZone(zone), 2024);
        // Without daylight time the bias is the standard offset in seconds divided by -60.
        // Kolkata's 19800 s gives -330.
        EXPECT_EQ(info.bias, QTimeZone(zone).standardTimeOffset(QDateTime::currentDateTimeUtc()) / -60);
        EXPECT_EQ(info.daylightDate.month, 0);
        EXPECT_EQ(info.standardDate.month, 0);
    }
    // A zone that dropped daylight time has no rules in the later years.
    EXPECT_EQ(tzinfo::zoneInformation(QTimeZone("America/Sao_Paulo"), 2018).daylightDate.month, 11);
    // The same zone gives a November daylight rule for 2018 and an empty one (month 0) for 2022.
    EXPECT_EQ(tzinfo::zoneInformation(QTimeZone("America/Sao_Paulo"), 2022).daylightDate.month, 0);
}

TEST(TimeZone, OffsetAtLocalTime)
{
    const QTimeZone madrid("Europe/Madrid");
    // On 31 March 2024 Madrid skips from 02:00 to 03:00, so 02:30 has no offset and 03:00 already
    // has 7200. On 27 October 02:30 happens twice, and the expected answer is the later, standard
    // 3600.
    EXPECT_EQ(tzinfo::utcOffsetAtLocal(madrid, QDate(2024, 7, 1), QTime(12, 0)), 7200);
    EXPECT_EQ(tzinfo::utcOffsetAtLocal(madrid, QDate(2024, 1, 1), QTime(12, 0)), 3600);
    EXPECT_EQ(tzinfo::utcOffsetAtLocal(madrid, QDate(2024, 3, 31), QTime(2, 30)), std::nullopt);
    EXPECT_EQ(tzinfo::utcOffsetAtLocal(madrid, QDate(2024, 3, 31), QTime(3, 0)), 7200);
    EXPECT_EQ(tzinfo::utcOffsetAtLocal(madrid, QDate(2024, 10, 27), QTime(2, 30)), 3600);
    EXPECT_EQ(tzinfo::utcOffsetAtLocal(QTimeZone("Asia/Kolkata"), QDate(2024, 3, 31), QTime(2, 30)), 19800);
}
