/*
 * Tests the date helpers: encoding calendar values as fractional day counts, decoding them back,
 * parsing ISO and long date text, writing several text formats, converting Unix times and shifting
 * for daylight time. Cases that depend on the local zone create a PinnedZone first, which sets TZ
 * for its own scope and restores the earlier value when it goes. Failures are checked as thrown
 * Exception values.
 */
#include "cloud/core/CloudDates.h"
#include "platform/Exception.h"

#include "PinnedZone.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Wraps EncodeDateTime with zero defaults for the time parts, so at(y, mo, d) is midnight of that
// day.
TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return EncodeDateTime(y, mo, d, h, mi, s, ms);
}

// One second as a fraction of a day, for cases that sit between whole seconds.
constexpr double kSecond = 1.0 / 86400;

} // namespace

TEST(Dates, EncodeAndDecode)
{
    // Values count days from 1899-12-30: 1970-01-01 is 25569 days later, and noon of the zero day
    // adds half a day.
    EXPECT_DOUBLE_EQ(at(1970, 1, 1), 25569.0);
    EXPECT_DOUBLE_EQ(at(1899, 12, 30, 12), 0.5);
    EXPECT_DOUBLE_EQ(at(1899, 12, 29, 6), -1.25); // before the zero day the time still counts forward
    int y, mo, d, h, mi, s, ms;
    // Decoding -1.25 takes the whole part, -1, as the day and the fraction's size, 0.25, as 06:00.
    DecodeDateTime(-1.25, y, mo, d, h, mi, s, ms);
    EXPECT_EQ(QDate(y, mo, d), QDate(1899, 12, 29));
    EXPECT_EQ(QTime(h, mi, s, ms), QTime(6, 0));
    // The extra 0.4 ms stays short of the next millisecond, so the time keeps 999 ms and the date
    // does not roll over into March 1.
    DecodeDateTime(at(2020, 2, 29, 23, 59, 59, 999) + 0.0004 / 86400, y, mo, d, h, mi, s, ms);
    EXPECT_EQ(QDate(y, mo, d), QDate(2020, 2, 29));
    EXPECT_EQ(QTime(h, mi, s, ms), QTime(23, 59, 59, 999));
    // Feb 29 of a non-leap year, month 13, year 0 and hour 24 are each rejected.
    for (auto bad : {std::make_tuple(2021, 2, 29, 0), std::make_tuple(2020, 13, 1, 0),
                     std::make_tuple(0, 1, 1, 0), std::make_tuple(2020, 1, 1, 24)}) {
        EXPECT_THROW(at(std::get<0>(bad), std::get<1>(bad), std::get<2>(bad), std::get<3>(bad)), Exception);
    }
    // NaN and a value far beyond any calendar date both throw instead of giving fields.
    EXPECT_THROW(DecodeDateTime(std::nan(""), y, mo, d, h, mi, s, ms), Exception);
    EXPECT_THROW(DecodeDateTime(1e300, y, mo, d, h, mi, s, ms), Exception);
}

TEST(Dates, IsoParsing)
{
    EXPECT_DOUBLE_EQ(TCloudDates::IsoToDateTime("2015-05-12T15:50:38Z"), at(2015, 5, 12, 15, 50, 38));
    // Fractional seconds are dropped, so .763 gives a whole second.
    EXPECT_DOUBLE_EQ(TCloudDates::IsoToDateTime("2013-09-09T08:14:48.763Z"), at(2013, 9, 9, 8, 14, 48));
    // Empty text gives the first day of year 1, not the zero day.
    EXPECT_DOUBLE_EQ(TCloudDates::IsoToDateTime(""), at(1, 1, 1));
    // Without the UTC flag the offset is ignored and the clock text is kept as written.
    EXPECT_DOUBLE_EQ(TCloudDates::IsoToDateTime("2019-05-21T10:11:12+02:00"), at(2019, 5, 21, 10, 11, 12));
    // The reader is lenient: a leading space and an unreadable month still give a date, with the
    // month falling back to 1.
    EXPECT_DOUBLE_EQ(TCloudDates::IsoToDateTime(" 201-0x-3"), at(201, 1, 3));
    // IsoToDate keeps only the date part, and a bare year gives January 1.
    EXPECT_DOUBLE_EQ(TCloudDates::IsoToDate("2020-02-29T23:00:00Z"), at(2020, 2, 29));
    EXPECT_DOUBLE_EQ(TCloudDates::IsoToDate("2020"), at(2020, 1, 1));
    // Out-of-range month, day, hour or minute each throw; SCOPED_TRACE names the failing text.
    for (const char* bad : {"2020-13-01T00:00:00Z", "2021-02-29", "2020-01-01T24:00:00", "2020-01-01T10:60:00"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(TCloudDates::IsoToDateTime(bad), Exception);
    }
    EXPECT_THROW(TCloudDates::IsoToDate("2020-04-31"), Exception);
}

TEST(Dates, IsoParsingToUtc)
{
    const TDateTime v = at(2019, 5, 21, 10, 11, 12);
    // With the flag the offset is taken off: +02:00 subtracts two hours, -05:30 adds five and a
    // half, so 10:11 becomes 15:41.
    EXPECT_DOUBLE_EQ(TCloudDates::IsoToDateTime("2019-05-21T10:11:12+02:00", true), v - 2.0 / 24);
    // EXPECT_NEAR allows for the rounding of a half-hour offset in day fractions.
    EXPECT_NEAR(TCloudDates::IsoToDateTime("2019-05-21T10:11:12-05:30", true), at(2019, 5, 21, 15, 41, 12), 1e-9);
    EXPECT_DOUBLE_EQ(TCloudDates::IsoToDateTime("2019-05-21T10:11:12Z", true), v);
    EXPECT_DOUBLE_EQ(TCloudDates::IsoToDateTime("2019-05-21T10:11:12+0", true), v); // too short for an offset
}

TEST(Dates, IsoParsingToLocalTime)
{
    struct Case {
        const char* zone;
        const char* text;
        TDateTime expected;
    };
    // Each case turns an instant into the pinned zone's clock: Madrid is +2 in May and +1 in
    // January, Kolkata +5:30, New York -4 in May, so 10:11:12-05:00 is 15:11:12Z and then 11:11:12
    // there.
    const Case cases[] = {
        {"Europe/Madrid", "2019-05-21T10:11:12Z", at(2019, 5, 21, 12, 11, 12)},
        {"Europe/Madrid", "2019-01-21T10:11:12Z", at(2019, 1, 21, 11, 11, 12)},
        {"Europe/Madrid", "2019-05-21T10:11:12+02:00", at(2019, 5, 21, 10, 11, 12)},
        {"Asia/Kolkata", "2019-05-21T10:11:12Z", at(2019, 5, 21, 15, 41, 12)},
        {"America/New_York", "2019-05-21T10:11:12-05:00", at(2019, 5, 21, 11, 11, 12)},
        {"UTC", "2019-05-21T10:11:12+01:00", at(2019, 5, 21, 9, 11, 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.text);
        PinnedZone zone(c.zone);
        EXPECT_NEAR(TCloudDates::IsoToDateTime(c.text, false), c.expected, 1e-9);
    }
    {
        PinnedZone utc("UTC");
        // An offset of +24:00 is out of range; +23:59 takes the value back to the previous day,
        // 10:11:12 minus 23:59 giving 10:12:12.
        EXPECT_THROW(TCloudDates::IsoToDateTime("2019-05-21T10:11:12+24:00", false), Exception);
        EXPECT_NEAR(TCloudDates::IsoToDateTime("2019-05-21T10:11:12+23:59", false), at(2019, 5, 20, 10, 12, 12), 1e-9);
    }
    PinnedZone madrid("Europe/Madrid");
    // The text is read as local time to find the zone's offset: the skipped hour has none.
    EXPECT_THROW(TCloudDates::IsoToDateTime("2021-03-28T02:30:00Z", false), Exception);
}

TEST(Dates, OutputFormats)
{
    const TDateTime v = at(2020, 3, 5, 7, 8, 9, 456);
    // The compact form drops the milliseconds and the delimiters.
    EXPECT_EQ(TCloudDates::DateTimeToIso(v), "20200305T070809");
    // The delimited form writes 000 for the milliseconds here, though v carries 456.
    EXPECT_EQ(TCloudDates::DateTimeToIsoDelimited(v), "2020-03-05T07:08:09.000Z");
    EXPECT_EQ(TCloudDates::DateTimeToIsoDelimitedNoMS(v), "2020-03-05T07:08:09");
    // DateToWL writes midnight of the day with a Z suffix.
    EXPECT_EQ(TCloudDates::DateToWL(v), "2020-03-05T00:00:00Z");
    // In the WL form year 987 keeps three digits, while the compact form below pads it to four.
    EXPECT_EQ(TCloudDates::DateToWL(at(987, 1, 2)), "987-01-02T00:00:00Z");
    EXPECT_EQ(TCloudDates::DateTimeToIso(at(987, 1, 2)), "09870102T000000");
    // 0.6 / 86400000 of a day is 0.6 ms, so 34.9996 s rounds to the nearest second, 35.
    EXPECT_EQ(TCloudDates::DateTimeToIso(at(2020, 1, 30, 19, 7, 34, 999) + 0.6 / 86400000), "20200130T190735");
}

TEST(Dates, DateTimeToWLWritesTheZoneOfNow)
{
    struct Case {
        const char* zone;
        const char* standard;
        const char* daylight;
    };
    const Case cases[] = {{"UTC", "+00:00", ""},
                          {"Asia/Kolkata", "+05:00", ""},
                          {"Africa/Lagos", "+01:00", ""},
                          {"America/New_York", "-05:00", "-04:00"},
                          {"Europe/Madrid", "+01:00", "+02:00"},
                          {"Australia/Sydney", "+10:00", "+11:00"}};
    const TDateTime v = at(2020, 3, 5, 7, 8, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        PinnedZone zone(c.zone);
        // Whether daylight time applies is judged for the real present moment, not for v, so the
        // expected suffix depends on when the test runs.
        const bool daylightNow = QTimeZone(c.zone).isDaylightTime(QDateTime::currentDateTimeUtc());
        EXPECT_EQ(TCloudDates::DateTimeToWL(v), QString("2020-03-05T07:08:09") + (daylightNow ? c.daylight : c.standard));
    }
}

TEST(Dates, UnixTimes)
{
    const TDateTime march = at(2020, 3, 1);
    // 1583020800 seconds after 1970 is 2020-03-01 00:00 UTC; MSecToTime takes the same instant in
    // milliseconds.
    EXPECT_DOUBLE_EQ(TCloudDates::EpochToTime("1583020800"), march);
    EXPECT_DOUBLE_EQ(TCloudDates::MSecToTime(1583020800000LL), march);
    // Negative seconds count back from 1970: one day earlier is day 25568.
    EXPECT_DOUBLE_EQ(TCloudDates::EpochToTime("-86400"), 25568.0);
    // Empty text, a fraction, a value above the 32-bit maximum and trailing letters each throw.
    for (const char* bad : {"", "1.5", "2147483648", "12a"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(TCloudDates::EpochToTime(bad), Exception);
    }
    struct Case {
        const char* zone;
        TDateTime local;
        const char* seconds;
    };
    // DateTimeToMSec reads the value as the pinned zone's clock and gives whole UTC seconds: 05:30
    // in Kolkata and 08:00 in a New York July are 00:00 and 12:00 UTC.
    const Case cases[] = {
        {"UTC", march, "1583020800"},
        {"Asia/Kolkata", at(2020, 3, 1, 5, 30), "1583020800"},
        {"America/New_York", at(2020, 7, 1, 8), "1593604800"},
        {"Europe/Madrid", at(2024, 10, 27, 2, 30), "1729992600"}, // repeated hour: standard time
        {"Europe/Madrid", at(2024, 10, 27, 1, 30), "1729985400"},
        {"UTC", march + 0.5 * kSecond, "1583020800"},             // a tie goes to the even number
        {"UTC", march + 1.5 * kSecond, "1583020802"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.seconds);
        PinnedZone zone(c.zone);
        EXPECT_EQ(TCloudDates::DateTimeToMSec(c.local), c.seconds);
    }
    PinnedZone madrid("Europe/Madrid");
    // 02:30 on 2024-03-31 falls in Madrid's skipped hour and has no UTC instant.
    EXPECT_THROW(TCloudDates::DateTimeToMSec(at(2024, 3, 31, 2, 30)), Exception);
}

TEST(Dates, LongDateStrings)
{
    EXPECT_DOUBLE_EQ(TCloudDates::LongDateStrToDateTime("Wed Aug 27 13:08:45 +0000 2008"), at(2008, 8, 27, 13, 8, 45));
    // An unknown month name gives January instead of failing.
    EXPECT_DOUBLE_EQ(TCloudDates::LongDateStrToDateTime("Sun Xyz 07 01:02:03 +0000 2001"), at(2001, 1, 7, 1, 2, 3));
    // A single-digit day is accepted.
    EXPECT_DOUBLE_EQ(TCloudDates::LongDateStrToDateTime("Sun Dec 7 01:02:03 +0000 2001"), at(2001, 12, 7, 1, 2, 3));
    // Each text is rejected: too short, hour 25, day 32, a letter in the year, Feb 30, and a
    // minute that is not a number.
    for (const char* bad : {"", "Wed", "Wed Aug 27 25:08:45 +0000 2008", "Wed Aug 32 13:08:45 +0000 2008",
                            "Wed Aug 27 13:08:45 +0000 20x8", "Wed Feb 30 13:08:45 +0000 2008",
                            "Wed Aug 27 1:x:45 +0000 2008"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(TCloudDates::LongDateStrToDateTime(bad), Exception);
    }
}

TEST(Dates, DaylightSavingsShiftFollowsTheTransitionDays)
{
    const double hour = 1.0 / 24;
    {
        PinnedZone zone("UTC");
        // In UTC nothing moves, but the half second is dropped.
        EXPECT_DOUBLE_EQ(TCloudDates::DateTimeToDaylightSavings(at(2024, 7, 1, 12, 0, 0, 500)), at(2024, 7, 1, 12));
    }
    struct Case {
        const char* zone;
        TDateTime standard; // a value in standard time
        TDateTime daylight; // a value in daylight time
    };
    // The rules place each change at 00:00 of its day.
    const Case cases[] = {
        {"Europe/Madrid", at(2024, 3, 30, 23, 59), at(2024, 3, 31)},
        {"Europe/Madrid", at(2024, 10, 27), at(2024, 10, 26, 23, 59)},
        {"America/New_York", at(2024, 1, 15), at(2024, 7, 15)},
        {"Australia/Sydney", at(2024, 7, 15), at(2024, 1, 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        PinnedZone zone(c.zone);
        // The shift is the change the helper made to each value, in days.
        const double standardShift = TCloudDates::DateTimeToDaylightSavings(c.standard) - c.standard;
        const double daylightShift = TCloudDates::DateTimeToDaylightSavings(c.daylight) - c.daylight;
        // Exactly one side moves, into the daylight state of the present moment.
        const bool nowDaylight = std::abs(standardShift - hour) < 1e-6;
        // When the standard-time value moved forward an hour, the present moment is daylight and
        // the daylight value must stay; otherwise the standard value stays and the daylight one
        // moves back an hour.
        if (nowDaylight) {
            EXPECT_NEAR(daylightShift, 0, 1e-6);
        } else {
            EXPECT_NEAR(standardShift, 0, 1e-6);
            EXPECT_NEAR(daylightShift, -hour, 1e-6);
        }
    }
}
