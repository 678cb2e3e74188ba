/*
 * Copies account data field by field from another info object; a null source leaves this one as it
 * was.
 */
#include "cloud/dropbox/TDropBoxInfo.h"

void TDropBoxInfo::Assign(const TDropBoxInfo* Source)
{
    if (!Source)
        return;
    FQuota = Source->FQuota;
    FUID = Source->FUID;
    FCountry = Source->FCountry;
    FQuotaNormal = Source->FQuotaNormal;
    FQuotaShared = Source->FQuotaShared;
    FUserName = Source->FUserName;
}
