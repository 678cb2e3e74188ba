#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The data set that holds a component's tokens when they live in a database:
// the database file and the name of the record. It stands apart from the
// component (several components may share it); when it goes away the
// components that point to it forget it.
class TTokenDataSource : public QObject {
    Q_OBJECT
public:
    explicit TTokenDataSource(QObject* AOwner = nullptr) : QObject(AOwner) {}

    const QString& DatabaseFile() const { return FDatabaseFile; }
    void SetDatabaseFile(const QString& Value) { FDatabaseFile = Value; }
    const QString& Record() const { return FRecord; }
    void SetRecord(const QString& Value) { FRecord = Value; }
    // A closed data set is skipped by loads and saves.
    bool Active() const { return FActive; }
    void SetActive(bool Value) { FActive = Value; }

    bool IsOpen() const { return FActive && !FDatabaseFile.isEmpty(); }
    // Edit the current record, set the named fields, post.
    void Post(const QStringList& FieldNames, const QStringList& Values);
    QStringList Read(const QStringList& FieldNames) const;

private:
    QString FDatabaseFile;
    QString FRecord;
    bool FActive = true;
};
