#pragma once

#include <QString>

#include <cstdint>

// Credentials of the calling application and the redirect settings of its
// OAuth flows. Owned by the component; copied in with Assign.
class TCloudApp {
public:
    TCloudApp() = default;
    virtual ~TCloudApp() = default;
    TCloudApp(const TCloudApp&) = delete;
    TCloudApp& operator=(const TCloudApp&) = delete;

    // Copies Key, Secret, Name, CallBackURL and CallBackPort (DevURL and
    // Service belong to the component's own set-up); a null source is ignored.
    virtual void Assign(const TCloudApp* Source);

    const QString& Secret() const { return FSecret; }
    void SetSecret(const QString& Value);
    const QString& Key() const { return FKey; }
    void SetKey(const QString& Value);
    const QString& Name() const { return FName; }
    void SetName(const QString& Value) { FName = Value; }
    const QString& DevURL() const { return FDevURL; }
    void SetDevURL(const QString& Value) { FDevURL = Value; }
    const QString& Service() const { return FService; }
    void SetService(const QString& Value) { FService = Value; }
    const QString& CallBackURL() const { return FCallBackURL; }
    void SetCallBackURL(const QString& Value) { FCallBackURL = Value; }
    int32_t CallBackPort() const { return FCallBackPort; }
    void SetCallBackPort(int32_t Value) { FCallBackPort = Value; }

private:
    QString FSecret;
    QString FKey;
    QString FName;
    QString FDevURL;
    QString FService;
    QString FCallBackURL;
    int32_t FCallBackPort = 0;
};
