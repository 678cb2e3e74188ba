/*
 * Holds the interface's method table and builds the lookups, input counts and D-Bus introspection
 * text from it. Table order is slot order, while DISPIDs follow their own numbering, so the slot
 * annotation and findByDispId draw on different sources. introspectionXml writes two interfaces.
 * The automation interface lists each method's string arguments and carries the type library's
 * facts as annotations. The dispatch interface is fixed text offering GetIDsOfNames and Invoke.
 */
#include "app/TypeLibrary.h"

#include <array>

namespace TypeLibrary {
namespace {

// OrvLogin is fifth in slot order but has the lowest DISPID, 201. Each DISPID appears once, so
// findByDispId has at most one match.
constexpr std::array<MethodInfo, 7> kMethods{{
    {Method::UploadFile, "OrvUploadFile", 202, MethodShape::File},
    {Method::DownloadFile, "OrvDownloadFile", 203, MethodShape::File},
    {Method::GetLinkFile, "OrvGetLinkFile", 204, MethodShape::File},
    {Method::DeleteFile, "OrvDeleteFile", 205, MethodShape::File},
    {Method::Login, "OrvLogin", 201, MethodShape::Login},
    {Method::GetAccessToken, "OrvGetAccessToken", 206, MethodShape::Token},
    {Method::GetAuthToken, "OrvGetAuthToken", 207, MethodShape::Token},
}};

QString annotation(const QString& indent, const char* name, const QString& value)
{
    // The value is HTML-escaped so quotes and angle brackets stay inside the attribute; the name
    // and indent go in unescaped.
    return QStringLiteral("%1<annotation name=\"OrvCloudStorage.%2\" value=\"%3\"/>\n")
        .arg(indent, QLatin1String(name), value.toHtmlEscaped());
}

QString arg(const char* name, const char* direction)
{
    // Every argument has the D-Bus type "s", a string.
    return QStringLiteral("      <arg name=\"%1\" type=\"s\" direction=\"%2\"/>\n")
        .arg(QLatin1String(name), QLatin1String(direction));
}

} // namespace

std::span<const MethodInfo> methods()
{
    return kMethods;
}

const MethodInfo* findByName(const QString& name)
{
    // A linear scan in table order: "orvlogin" finds OrvLogin. An unknown name gives nullptr.
    for (const MethodInfo& m : kMethods)
        if (name.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

const MethodInfo* findByDispId(int dispId)
{
    for (const MethodInfo& m : kMethods)
        if (m.dispId == dispId)
            return &m;
    return nullptr;
}

int inputCount(MethodShape shape)
{
    switch (shape) {
    case MethodShape::File:
        // The counts match the MethodShape lists: seven texts for File and five for Login.
        return 7;
    case MethodShape::Login:
        return 5;
    case MethodShape::Token:
        return 0;
    }
    // Reached only for a value outside the listed enumerators.
    return 0;
}

QString introspectionXml()
{
    const QString in2 = QStringLiteral("    ");
    const QString in3 = QStringLiteral("      ");
    QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(QLatin1String(DBusInterface));
    // With the header's constants this gives "OrvCloudStorage 1.0".
    xml += annotation(in2, "TypeLibrary", QStringLiteral("%1 %2.%3").arg(QLatin1String(LibraryName)).arg(MajorVersion).arg(MinorVersion));
    xml += annotation(in2, "TypeLibrary.GUID", QLatin1String(LibraryGuid));
    xml += annotation(in2, "TypeLibrary.LCID", QStringLiteral("0x409"));
    xml += annotation(in2, "Interface", QLatin1String(InterfaceName));
    xml += annotation(in2, "Interface.GUID", QLatin1String(InterfaceGuid));
    xml += annotation(in2, "Interface.HelpString", QLatin1String(InterfaceHelp));
    xml += annotation(in2, "Interface.Flags", QStringLiteral("dual oleautomation"));
    xml += annotation(in2, "Class", QLatin1String(ClassName));
    xml += annotation(in2, "Class.GUID", QLatin1String(ClassGuid));
    xml += annotation(in2, "Class.HelpString", QLatin1String(ClassHelp));
    xml += annotation(in2, "ProgID", QLatin1String(ProgId));
    int slot = 0;
    for (const MethodInfo& m : kMethods) {
        xml += QStringLiteral("    <method name=\"%1\">\n").arg(QLatin1String(m.name));
        // File and Login share the five connection inputs; File adds CloudPath and FileName.
        if (m.shape != MethodShape::Token) {
            xml += arg("CloudType", "in") + arg("AppKey", "in") + arg("AppSecret", "in");
            xml += arg("AccessToken", "in") + arg("AuthToken", "in");
            if (m.shape == MethodShape::File)
                xml += arg("CloudPath", "in") + arg("FileName", "in");
        }
        xml += arg("Ret", "out");
        if (m.shape != MethodShape::Token)
            xml += arg("AccessToken", "out") + arg("AuthToken", "out");
        xml += annotation(in3, "DispId", QString::number(m.dispId));
        // Slots count from 1 in table order: OrvUploadFile is slot 1 and OrvLogin slot 5.
        xml += annotation(in3, "Slot", QString::number(++slot));
        xml += QStringLiteral("    </method>\n");
    }
    xml += QStringLiteral("  </interface>\n");

    xml += QStringLiteral("  <interface name=\"%1\">\n").arg(QLatin1String(DispatchInterface));
    // This interface does not depend on the method table.
    xml += QStringLiteral("    <method name=\"GetIDsOfNames\">\n"
                          "      <arg name=\"Names\" type=\"as\" direction=\"in\"/>\n"
                          "      <arg name=\"DispIds\" type=\"ai\" direction=\"out\"/>\n"
                          "    </method>\n"
                          "    <method name=\"Invoke\">\n"
                          "      <arg name=\"DispId\" type=\"i\" direction=\"in\"/>\n"
                          "      <arg name=\"Args\" type=\"av\" direction=\"in\"/>\n"
                          "      <arg name=\"Results\" type=\"av\" direction=\"out\"/>\n"
                          "    </method>\n"
                          "  </interface>\n");
    return xml;
}

} // namespace TypeLibrary
