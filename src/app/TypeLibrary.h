#pragma once

#include <QString>

#include <span>

// What a type library would declare: the library, the automation interface with
// its methods in slot order and their DISPIDs, and the creatable class.
namespace TypeLibrary {

inline constexpr const char* LibraryName = "OrvCloudStorage";
inline constexpr int MajorVersion = 1;
inline constexpr int MinorVersion = 0;
inline constexpr const char* LibraryGuid = "{5B0E7C3A-6F2D-4B8E-9C41-2D7A8E3F1B60}";
inline constexpr const char* InterfaceName = "IOrvCloudStorageCom";
inline constexpr const char* InterfaceGuid = "{9A3C5E71-2B4D-4F6A-8E19-7C0D3B5A2E84}";
inline constexpr const char* InterfaceHelp = "Dispatch interface for OrvCloudStorageCom Object";
inline constexpr const char* ClassName = "OrvCloudStorageCom";
inline constexpr const char* ClassGuid = "{C7E2A914-5D3B-4A8F-B6E0-1F9D4C2A7B35}";
inline constexpr const char* ClassHelp = "OrvCloudStorageCom Object";
inline constexpr const char* ProgId = "OrvCloudStorage.OrvCloudStorageCom";

// D-Bus names: the bus name is the ProgID.
inline constexpr const char* BusName = "OrvCloudStorage.OrvCloudStorageCom";
inline constexpr const char* ObjectPath = "/OrvCloudStorageCom";
inline constexpr const char* DBusInterface = "OrvCloudStorage.IOrvCloudStorageCom";
inline constexpr const char* DispatchInterface = "OrvCloudStorage.IDispatch";
inline constexpr const char* ErrorPrefix = "OrvCloudStorage.Error.";

// The three parameter lists of the interface.
enum class MethodShape {
    File,  // CloudType, AppKey, AppSecret, AccessToken, AuthToken, CloudPath, FileName
    Login, // CloudType, AppKey, AppSecret, AccessToken, AuthToken
    Token, // no input
};

enum class Method { UploadFile, DownloadFile, GetLinkFile, DeleteFile, Login, GetAccessToken, GetAuthToken };

struct MethodInfo {
    Method method;
    const char* name;
    int dispId;
    MethodShape shape;
};

// In slot order.
std::span<const MethodInfo> methods();
// Names compare without regard to letter case, as automation names do.
const MethodInfo* findByName(const QString& name);
const MethodInfo* findByDispId(int dispId);
// How many texts the method takes.
int inputCount(MethodShape shape);

// The introspection data of the object: both interfaces with every method,
// its arguments and the type library's facts as annotations.
QString introspectionXml();

} // namespace TypeLibrary
