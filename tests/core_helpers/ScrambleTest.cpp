/*
 * Tests ScrambleText and UnscrambleText with both token keys: fixed outputs that must not change,
 * round trips with their output length, and the handling of damaged text or a wrong key.
 * inSixBitAlphabet checks that scrambled text uses only the 64 characters of the six-bit alphabet.
 */
#include "cloud/core/CloudText.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// Returns false at the first character outside the alphabet; empty text passes.
bool inSixBitAlphabet(const QByteArray& text)
{
    static const QByteArray alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (char c : text) {
        if (!alphabet.contains(c))
            return false;
    }
    return true;
}

} // namespace

// Values worked out by hand from the cipher and six-bit rules, so a change of
// either (which would make every stored token unreadable) shows here.
TEST(Scramble, KnownValues)
{
    EXPECT_EQ(ScrambleText("abc", kTokenStoreKey), "zt60");
    EXPECT_EQ(ScrambleText("token-123", kTokenStoreKey), "mhLuW77SJ/DM");
    EXPECT_EQ(ScrambleText("ACCESS", kTokensAsStringKey), "NRwO5IgL");
    EXPECT_EQ(ScrambleText("x", kTokensAsStringKey), "0B");
    // Empty input scrambles to empty text.
    EXPECT_EQ(ScrambleText("", kTokenStoreKey), "");
    EXPECT_EQ(UnscrambleText("mhLuW77SJ/DM", kTokenStoreKey), "token-123");
}

TEST(Scramble, RoundTripsAndLengthUpTo65535Bytes)
{
    // A fixed seed makes the random bytes the same on every run.
    QRandomGenerator random(20200130);
    for (qsizetype size : {1, 2, 3, 4, 5, 100, 65535}) {
        SCOPED_TRACE(size);
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& b : bytes)
            b = char(random.bounded(256));
        for (uint16_t key : {kTokenStoreKey, kTokensAsStringKey}) {
            const QByteArray scrambled = ScrambleText(bytes, key);
            const qsizetype remainder = size % 3;
            // Every 3 bytes give 4 characters and a remainder of 1 or 2 bytes gives one character
            // more, with no padding: 100 bytes give 33 * 4 + 2 = 134.
            EXPECT_EQ(scrambled.size(), 4 * (size / 3) + (remainder == 0 ? 0 : remainder + 1));
            EXPECT_TRUE(inSixBitAlphabet(scrambled));
            EXPECT_EQ(UnscrambleText(scrambled, key), bytes);
        }
    }
}

TEST(Scramble, DamagedTextOrWrongKeyGiveOtherBytes)
{
    const QByteArray scrambled = ScrambleText("secret-token", kTokenStoreKey);
    EXPECT_NE(UnscrambleText(scrambled, kTokensAsStringKey), "secret-token");
    // Foreign characters count as digit 0, a lone last character gives no byte.
    EXPECT_EQ(UnscrambleText("!!", 0), UnscrambleText("AA", 0));
    // A lone character makes no byte, so five characters give the three bytes of the first four.
    EXPECT_EQ(UnscrambleText("A", kTokenStoreKey), "");
    EXPECT_EQ(UnscrambleText("AAAAA", kTokenStoreKey).size(), 3);
}
