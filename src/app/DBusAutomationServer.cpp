/*
 * Answers calls on a virtual D-Bus object in two forms. Direct calls name one of the interface's
 * methods and pass string arguments. Dispatch calls, GetIDsOfNames and Invoke, address methods by
 * number and pass variant arguments. handleMessage sorts each call, refuses unknown members, lets
 * admit() bind the object to its first caller and routes the call on. callMethod and
 * invokeByDispId both end in run(), which maps a table entry onto a TOrvCloudStorageCom call.
 * Failures leave as error replies named by errorNameFor.
 */
#include "app/DBusAutomationServer.h"

#include "app/ErrorNames.h"
#include "app/TOrvCloudStorageCom.h"
#include "app/TypeLibrary.h"
#include "platform/Exception.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace {

// These are failure codes in the signed form that errorNameFor takes, converted from their usual
// unsigned hex literals.
constexpr int32_t E_ACCESSDENIED = int32_t(0x80070005u);
constexpr int32_t DISP_E_MEMBERNOTFOUND = int32_t(0x80020003u);
constexpr int32_t DISP_E_TYPEMISMATCH = int32_t(0x80020005u);
constexpr int32_t DISP_E_BADPARAMCOUNT = int32_t(0x8002000Eu);
// GetIDsOfNames gives this id for a name the table lacks.
constexpr int DISPID_UNKNOWN = -1;

QDBusMessage errorReply(const QDBusMessage& call, int32_t hresult, const QString& text)
{
    return call.createErrorReply(errorNameFor(hresult), text);
}

// Invoke arguments usually arrive wrapped in QDBusVariant. One layer is removed so that the string
// check sees the inner value; a value wrapped twice still fails that check.
QVariant unwrap(QVariant value)
{
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        return qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

} // namespace

DBusAutomationServer::DBusAutomationServer(TOrvCloudStorageCom& com, QDBusConnection connection, QObject* parent)
    : QDBusVirtualObject(parent), m_com(com), m_connection(std::move(connection))
{
}

bool DBusAutomationServer::start(QString& errorText)
{
    if (!m_connection.isConnected()) {
        errorText = QStringLiteral("No D-Bus session bus: %1").arg(m_connection.lastError().message());
        return false;
    }
    // An activated server would outlive the bus without this.
    m_connection.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                         QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), this,
                         SLOT(onBusDisconnected()));
    // The object is registered before the name is taken, so a client started by name activation
    // finds the object already in place.
    if (!m_connection.registerVirtualObject(QLatin1String(TypeLibrary::ObjectPath), this)) {
        errorText = QStringLiteral("Cannot register %1 on the bus").arg(QLatin1String(TypeLibrary::ObjectPath));
        return false;
    }
    if (!m_connection.registerService(QLatin1String(TypeLibrary::BusName))) {
        errorText = QStringLiteral("Cannot own the bus name %1: %2")
                        .arg(QLatin1String(TypeLibrary::BusName), m_connection.lastError().message());
        return false;
    }
    return true;
}

void DBusAutomationServer::onBusDisconnected()
{
    emit busGone();
}

QString DBusAutomationServer::introspect(const QString&) const
{
    return TypeLibrary::introspectionXml();
}

// The first admitted sender's unique name becomes m_owner for the life of the process. After that,
// only calls from that same name pass, and every other sender gets false.
bool DBusAutomationServer::admit(const QDBusMessage& message)
{
    const QString sender = message.service();
    if (!m_owner.isEmpty())
        return sender == m_owner;
    // Single use: this process now belongs to its first caller, and the next
    // client's call must start a process of its own.
    m_owner = sender;
    m_connection.unregisterService(QLatin1String(TypeLibrary::BusName));
    // The watch is parented to this object, so it is freed with it. It fires when the owner's
    // unique name leaves the bus.
    m_ownerWatch = new QDBusServiceWatcher(m_owner, m_connection, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_ownerWatch, &QDBusServiceWatcher::serviceUnregistered, this, &DBusAutomationServer::ownerGone);
    // The owner may have left before the watch began.
    if (!m_connection.interface()->isServiceRegistered(m_owner).value())
        QMetaObject::invokeMethod(this, &DBusAutomationServer::ownerGone, Qt::QueuedConnection);
    return true;
}

// Returning false leaves the message to Qt's default handling; returning true means this method
// has sent a reply, which may be an error.
bool DBusAutomationServer::handleMessage(const QDBusMessage& message, const QDBusConnection&)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    const QString iface = message.interface();
    const QString member = message.member();
    // A call without an interface name is sorted by its member: Invoke or GetIDsOfNames counts as
    // a dispatch call, and any other member counts as a direct call.
    const bool dispatchMember = member == QLatin1String("Invoke") || member == QLatin1String("GetIDsOfNames");
    const bool isDispatch = iface == QLatin1String(TypeLibrary::DispatchInterface) || (iface.isEmpty() && dispatchMember);
    const bool isCom = iface == QLatin1String(TypeLibrary::DBusInterface) || (iface.isEmpty() && !dispatchMember);
    if (!isDispatch && !isCom)
        return false;

    // D-Bus names are exact; only GetIDsOfNames ignores letter case.
    const TypeLibrary::MethodInfo* info = TypeLibrary::findByName(member);
    // On the dispatch interface only the two dispatch members count. For a direct call, the entry
    // found must also match the member's exact spelling, so a member that differs only in letter
    // case is refused.
    const bool known = isDispatch ? dispatchMember : (info && member == QLatin1String(info->name));
    QDBusMessage reply;
    // Unknown members are refused before admit() runs, so a stray call never makes its sender the
    // owner.
    if (!known) {
        reply = message.createErrorReply(QDBusError::UnknownMethod,
                                         QStringLiteral("No method %1 in %2").arg(member, iface));
    } else if (!admit(message)) {
        reply = errorReply(message, E_ACCESSDENIED, QStringLiteral("Access is denied."));
    } else if (isDispatch) {
        reply = member == QLatin1String("Invoke") ? invokeByDispId(message) : getIdsOfNames(message);
    } else {
        reply = callMethod(message);
    }
    m_connection.send(reply);
    return true;
}

// Callers have already checked that in holds the method's input count. The two tokens, inputs 3
// and 4, go through locals, and their values after the call are returned behind the result. So
// Login and the file methods reply with three texts, while the two token getters reply with one.
// value() yields empty text where the list is shorter than the token positions.
QList<QString> DBusAutomationServer::run(int methodIndex, const QList<QString>& in)
{
    using TypeLibrary::Method;
    const TypeLibrary::MethodInfo& info = TypeLibrary::methods()[methodIndex];
    QString access = in.value(3), auth = in.value(4);
    QString ret;
    switch (info.method) {
    case Method::UploadFile:
        ret = m_com.OrvUploadFile(in[0], in[1], in[2], access, auth, in[5], in[6]);
        break;
    case Method::DownloadFile:
        ret = m_com.OrvDownloadFile(in[0], in[1], in[2], access, auth, in[5], in[6]);
        break;
    case Method::GetLinkFile:
        ret = m_com.OrvGetLinkFile(in[0], in[1], in[2], access, auth, in[5], in[6]);
        break;
    case Method::DeleteFile:
        ret = m_com.OrvDeleteFile(in[0], in[1], in[2], access, auth, in[5], in[6]);
        break;
    case Method::Login:
        ret = m_com.OrvLogin(in[0], in[1], in[2], access, auth);
        break;
    case Method::GetAccessToken:
        return {m_com.OrvGetAccessToken()};
    case Method::GetAuthToken:
        return {m_com.OrvGetAuthToken()};
    }
    return {ret, access, auth};
}

namespace {

// Runs `body`, turning an escaped exception into the error reply of its HRESULT.
template <typename Body>
QDBusMessage guarded(const QDBusMessage& call, Body&& body)
{
    // An Exception supplies its own HRESULT and message. Any other standard exception maps to
    // Exception::kUnexpected with its what() text. Anything not derived from std::exception still
    // propagates.
    try {
        return body();
    } catch (const Exception& e) {
        return errorReply(call, e.hresult(), e.message());
    } catch (const std::exception& e) {
        return errorReply(call, Exception::kUnexpected, QString::fromLocal8Bit(e.what()));
    }
}

int indexOf(const TypeLibrary::MethodInfo* info)
{
    return int(info - TypeLibrary::methods().data());
}

} // namespace

// info is never null here, since handleMessage routes only members that findByName resolves.
// Inputs travel as separate string arguments, so the signature must be exactly that many s
// characters (sss for three inputs), and the outputs return as separate strings.
QDBusMessage DBusAutomationServer::callMethod(const QDBusMessage& message)
{
    const TypeLibrary::MethodInfo* info = TypeLibrary::findByName(message.member());
    const int count = TypeLibrary::inputCount(info->shape);
    if (message.signature() != QString(count, QLatin1Char('s')))
        return message.createErrorReply(QDBusError::InvalidArgs,
                                        QStringLiteral("%1 takes %2 strings").arg(message.member()).arg(count));
    QList<QString> in;
    for (const QVariant& v : message.arguments())
        in.append(v.toString());
    return guarded(message, [&] {
        QList<QVariant> out;
        for (const QString& text : run(indexOf(info), in))
            out.append(text);
        return message.createReply(out);
    });
}

// findByName ignores letter case. An unknown name gives DISPID_UNKNOWN in its slot, so the reply
// holds one id per name, in request order.
QDBusMessage DBusAutomationServer::getIdsOfNames(const QDBusMessage& message)
{
    if (message.signature() != QLatin1String("as"))
        return message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("GetIDsOfNames takes an array of strings"));
    QList<int> ids;
    for (const QString& name : message.arguments().at(0).toStringList()) {
        const TypeLibrary::MethodInfo* info = TypeLibrary::findByName(name);
        ids.append(info ? info->dispId : DISPID_UNKNOWN);
    }
    return message.createReply(QVariant::fromValue(ids));
}

// The expected signature is a DISPID followed by an array of variants. Checks run in order: a
// known id, then the argument count, then each argument being a string after unwrapping; each
// failure has its own DISP_E code. Outputs return as one array of texts, each wrapped in
// QDBusVariant.
QDBusMessage DBusAutomationServer::invokeByDispId(const QDBusMessage& message)
{
    if (message.signature() != QLatin1String("iav"))
        return message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("Invoke takes a DISPID and an array of variants"));
    const TypeLibrary::MethodInfo* info = TypeLibrary::findByDispId(message.arguments().at(0).toInt());
    if (!info)
        return errorReply(message, DISP_E_MEMBERNOTFOUND, QStringLiteral("Member not found."));
    const QVariantList args = qdbus_cast<QVariantList>(message.arguments().at(1));
    if (args.size() != TypeLibrary::inputCount(info->shape))
        return errorReply(message, DISP_E_BADPARAMCOUNT, QStringLiteral("Invalid number of parameters."));
    QList<QString> in;
    for (const QVariant& arg : args) {
        const QVariant value = unwrap(arg);
        if (value.userType() != QMetaType::QString)
            return errorReply(message, DISP_E_TYPEMISMATCH, QStringLiteral("Type mismatch."));
        in.append(value.toString());
    }
    return guarded(message, [&] {
        QVariantList out;
        for (const QString& text : run(indexOf(info), in))
            out.append(QVariant::fromValue(QDBusVariant(text)));
        return message.createReply(QVariant(out));
    });
}
