#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

// Caption and size of the authorization window.
class TAuthFormSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int32_t Width READ Width WRITE SetWidth)
    Q_PROPERTY(int32_t Height READ Height WRITE SetHeight)
public:
    explicit TAuthFormSettings(QObject* AOwner = nullptr);

    // Copies caption, width and height from another TAuthFormSettings; any other source changes nothing.
    virtual void Assign(const QObject* Source);

    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& Value) { FCaption = Value; }
    int32_t Width() const { return FWidth; }
    void SetWidth(int32_t Value) { FWidth = Value; }
    int32_t Height() const { return FHeight; }
    void SetHeight(int32_t Value) { FHeight = Value; }

private:
    int32_t FWidth = 900;
    QString FCaption = QStringLiteral("Authorize");
    int32_t FHeight = 600;
};
