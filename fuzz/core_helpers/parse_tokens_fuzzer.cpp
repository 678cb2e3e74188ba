/*
 * Checks that ParseTokens reports success exactly when it has filled in both a non-empty token and
 * a non-empty secret.
 */
#include "cloud/core/CloudHelpers.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TCloudHelpers helpers;
    QString token, secret;
    const bool found = helpers.ParseTokens(fuzzBytes(data, size), token, secret);
    FUZZ_CHECK(found == (!token.isEmpty() && !secret.isEmpty()));
    return 0;
}
