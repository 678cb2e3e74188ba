/*
 * Plain value holder for the signed-in account's data: six fields, each read through a getter and
 * written through a setter, with Assign copying all of them at once from another instance.
 */
#pragma once

#include <QString>

// Name, country, id and space figures of the signed-in Dropbox account.
class TDropBoxInfo {
public:
    // Copies all six values.
    void Assign(const TDropBoxInfo* Source);

    const QString& UserName() const { return FUserName; }
    void SetUserName(const QString& Value) { FUserName = Value; }
    const QString& Country() const { return FCountry; }
    void SetCountry(const QString& Value) { FCountry = Value; }
    const QString& UID() const { return FUID; }
    void SetUID(const QString& Value) { FUID = Value; }
    double Quota() const { return FQuota; }
    void SetQuota(double Value) { FQuota = Value; }
    double QuotaShared() const { return FQuotaShared; }
    void SetQuotaShared(double Value) { FQuotaShared = Value; }
    double QuotaNormal() const { return FQuotaNormal; }
    void SetQuotaNormal(double Value) { FQuotaNormal = Value; }

private:
    // The quota figures start at 0 and the strings start empty, so an object that was never filled
    // reads as having no space.
    double FQuota = 0;
    QString FUID;
    QString FCountry;
    double FQuotaNormal = 0;
    double FQuotaShared = 0;
    QString FUserName;
};
