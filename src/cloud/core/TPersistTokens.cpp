/*
 * Copies one token location into another; afterwards both watch the same unowned data source.
 */
#include "cloud/core/TPersistTokens.h"

void TPersistTokens::Assign(const TPersistTokens* Source)
{
    if (!Source)
        return;
    FLocation = Source->FLocation;
    FSection = Source->FSection;
    FKey = Source->FKey;
    FDataSource = Source->FDataSource;
}
