#include "platform/sim/DesktopDocument.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nmt::sim {
namespace {

using platform::AXCopyResult;
using platform::AXValue;
using platform::PropertyDict;
using platform::PropertyList;
using platform::PropertyValue;

// Reads the whole document; the first thing found wrong is kept as the problem, and reading
// goes on with defaults so that every step stays a plain value.
class Reader {
public:
    std::optional<QString> problem;

    Desktop desktop(const QJsonObject& root) {
        expectKeys(root, "document",
                   {"accessibilityTrusted", "automation", "clients", "systemEvents", "windowServer",
                    "systemEventsRunning", "systemEventsDelaySeconds"});
        Desktop d;
        d.axTrusted = optionalBool(root, "accessibilityTrusted", "document").value_or(true);
        d.automationAnswer = automation(root);
        d.systemEventsRunning =
            optionalBool(root, "systemEventsRunning", "document").value_or(true);
        if (root.contains("systemEventsDelaySeconds")) {
            d.systemEventsDelaySeconds = delay(root.value("systemEventsDelaySeconds"));
        }
        if (root.contains("clients")) {
            const QJsonArray clients = array(root.value("clients"), "clients");
            for (qsizetype i = 0; i < clients.size(); ++i) {
                d.clients.push_back(client(clients[i], QStringLiteral("clients[%1]").arg(i)));
            }
        }
        if (root.contains("systemEvents")) {
            d.systemEvents = systemEvents(root.value("systemEvents"));
        }
        if (root.contains("windowServer")) {
            d.windowServer = windowServer(root.value("windowServer"));
        }
        return d;
    }

private:
    void fail(const QString& where, const QString& what) {
        if (!problem) {
            problem = where + QStringLiteral(": ") + what;
        }
    }

    void expectKeys(const QJsonObject& object, const QString& where, std::set<QString> known) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!known.contains(it.key())) {
                fail(where, QStringLiteral("unknown key \"%1\"").arg(it.key()));
            }
        }
    }

    QJsonObject object(const QJsonValue& v, const QString& where) {
        if (!v.isObject()) {
            fail(where, QStringLiteral("expected an object"));
        }
        return v.toObject();
    }

    QJsonArray array(const QJsonValue& v, const QString& where) {
        if (!v.isArray()) {
            fail(where, QStringLiteral("expected a list"));
        }
        return v.toArray();
    }

    std::optional<bool> optionalBool(const QJsonObject& o, const char* key, const QString& where) {
        if (!o.contains(key)) {
            return std::nullopt;
        }
        const QJsonValue v = o.value(key);
        if (!v.isBool()) {
            fail(where + QLatin1Char('.') + key, QStringLiteral("expected true or false"));
            return std::nullopt;
        }
        return v.toBool();
    }

    double number(const QJsonValue& v, const QString& where) {
        if (!v.isDouble() || !std::isfinite(v.toDouble())) {
            fail(where, QStringLiteral("expected a number"));
            return 0;
        }
        return v.toDouble();
    }

    template <typename Int>
    Int integer(const QJsonValue& v, const QString& where) {
        const double d = number(v, where);
        if (d != std::trunc(d) || d < double(std::numeric_limits<Int>::min()) ||
            d > double(std::numeric_limits<Int>::max())) {
            fail(where, QStringLiteral("expected a whole number in range"));
            return 0;
        }
        return static_cast<Int>(d);
    }

    QString text(const QJsonValue& v, const QString& where) {
        if (!v.isString()) {
            fail(where, QStringLiteral("expected text"));
        }
        return v.toString();
    }

    double delay(const QJsonValue& v) {
        const QString where = QStringLiteral("systemEventsDelaySeconds");
        const double seconds = number(v, where);
        if (seconds < 0 || seconds > Desktop::maxSystemEventsDelaySeconds) {
            fail(where, QStringLiteral("expected 0 to %1 seconds")
                            .arg(Desktop::maxSystemEventsDelaySeconds));
            return 0;
        }
        return seconds;
    }

    std::int32_t automation(const QJsonObject& root) {
        if (!root.contains("automation")) {
            return 0;
        }
        const QJsonValue v = root.value("automation");
        if (v.isString()) {
            if (v.toString() == QLatin1String("granted")) {
                return 0;
            }
            if (v.toString() == QLatin1String("denied")) {
                return -1743;
            }
            fail(QStringLiteral("automation"),
                 QStringLiteral("expected \"granted\", \"denied\" or a status number"));
            return 0;
        }
        return integer<std::int32_t>(v, QStringLiteral("automation"));
    }

    Client client(const QJsonValue& value, const QString& where) {
        const QJsonObject o = object(value, where);
        expectKeys(o, where, {"pid", "bundleIdentifier", "windows", "axWindows"});
        if (!o.contains("pid")) {
            fail(where, QStringLiteral("missing \"pid\""));
        }
        Client c;
        c.pid = integer<std::int32_t>(o.value("pid"), where + QStringLiteral(".pid"));
        if (o.contains("bundleIdentifier")) {
            c.bundleIdentifier =
                text(o.value("bundleIdentifier"), where + QStringLiteral(".bundleIdentifier"));
        }
        if (o.contains("windows")) {
            const QJsonArray windows =
                array(o.value("windows"), where + QStringLiteral(".windows"));
            for (qsizetype i = 0; i < windows.size(); ++i) {
                c.windows.push_back(
                    window(windows[i], where + QStringLiteral(".windows[%1]").arg(i)));
            }
        }
        if (o.contains("axWindows")) {
            c.axWindowsOverride =
                axAnswer(o.value("axWindows"), where + QStringLiteral(".axWindows"));
        }
        return c;
    }

    Window window(const QJsonValue& value, const QString& where) {
        const QJsonObject o = object(value, where);
        expectKeys(
            o, where,
            {"title", "subrole", "width", "height", "minimized", "layer", "inWindowServerList",
             "nameReadableBySystemEvents", "axOwnerPid", "ax", "windowServerEntry"});
        Window w;
        if (o.contains("title")) {
            const QJsonValue t = o.value("title");
            w.title = t.isNull()
                          ? std::nullopt
                          : std::optional<QString>(text(t, where + QStringLiteral(".title")));
        }
        if (o.contains("subrole")) {
            w.subrole = text(o.value("subrole"), where + QStringLiteral(".subrole"));
        }
        if (o.contains("width")) {
            w.width = number(o.value("width"), where + QStringLiteral(".width"));
        }
        if (o.contains("height")) {
            w.height = number(o.value("height"), where + QStringLiteral(".height"));
        }
        w.minimized = optionalBool(o, "minimized", where).value_or(false);
        if (o.contains("layer")) {
            w.layer = integer<std::int64_t>(o.value("layer"), where + QStringLiteral(".layer"));
        }
        w.inWindowServerList = optionalBool(o, "inWindowServerList", where).value_or(true);
        w.nameReadableBySystemEvents =
            optionalBool(o, "nameReadableBySystemEvents", where).value_or(true);
        if (o.contains("axOwnerPid")) {
            w.ownerPid =
                integer<std::int32_t>(o.value("axOwnerPid"), where + QStringLiteral(".axOwnerPid"));
        }
        if (o.contains("ax")) {
            const QJsonObject ax = object(o.value("ax"), where + QStringLiteral(".ax"));
            for (auto it = ax.begin(); it != ax.end(); ++it) {
                w.axOverrides[it.key()] =
                    axAnswer(it.value(), where + QStringLiteral(".ax.") + it.key());
            }
        }
        if (o.contains("windowServerEntry")) {
            const QString at = where + QStringLiteral(".windowServerEntry");
            PropertyValue entry = property(o.value("windowServerEntry"), at);
            if (const PropertyDict* dict = entry.asDict()) {
                w.windowServerEntry = *dict;
            } else {
                fail(at, QStringLiteral("expected an object"));
            }
        }
        return w;
    }

    // {"error": n, "value": v}: one raw Accessibility answer.
    AXCopyResult axAnswer(const QJsonValue& value, const QString& where) {
        const QJsonObject o = object(value, where);
        expectKeys(o, where, {"error", "value"});
        AXCopyResult result;
        if (o.contains("error")) {
            result.error =
                integer<std::int32_t>(o.value("error"), where + QStringLiteral(".error"));
        }
        if (o.contains("value")) {
            result.value = axValue(o.value("value"), where + QStringLiteral(".value"));
        }
        return result;
    }

    // Text, a boolean, a number, {"size": [w, h]}, {"valueType": n} or {"elements": n}.
    AXValue axValue(const QJsonValue& v, const QString& where) {
        if (v.isString()) {
            return v.toString();
        }
        if (v.isBool()) {
            return v.toBool();
        }
        if (v.isDouble()) {
            return number(v, where);
        }
        const QJsonObject o = object(v, where);
        if (o.size() == 1 && o.contains("size")) {
            const QJsonArray size = array(o.value("size"), where + QStringLiteral(".size"));
            if (size.size() != 2) {
                fail(where + QStringLiteral(".size"), QStringLiteral("expected [width, height]"));
                return platform::AXValueBox{};
            }
            return platform::AXValueBox{platform::axValueTypeSize,
                                        number(size[0], where + QStringLiteral(".size[0]")),
                                        number(size[1], where + QStringLiteral(".size[1]"))};
        }
        if (o.size() == 1 && o.contains("valueType")) {
            return platform::AXValueBox{
                integer<std::int32_t>(o.value("valueType"), where + QStringLiteral(".valueType")),
                0, 0};
        }
        if (o.size() == 1 && o.contains("elements")) {
            const auto count =
                integer<std::int32_t>(o.value("elements"), where + QStringLiteral(".elements"));
            if (count < 0 || count > 10000) {
                fail(where + QStringLiteral(".elements"), QStringLiteral("expected 0 to 10000"));
                return std::vector<platform::AXElement>{};
            }
            // Opaque elements that belong to no window.
            std::vector<platform::AXElement> elements;
            for (std::int32_t i = 0; i < count; ++i) {
                elements.emplace_back().id = 0xFFFFFFFF00000000ull | std::uint64_t(i);
            }
            return elements;
        }
        fail(where, QStringLiteral("expected text, true/false, a number, {\"size\": [w, h]}, "
                                   "{\"valueType\": n} or {\"elements\": n}"));
        return QString();
    }

    system_events::Answer systemEvents(const QJsonValue& v) {
        const QString where = QStringLiteral("systemEvents");
        if (v.isString() && v.toString() == QLatin1String("cannotCreateScript")) {
            return system_events::CannotCreateScript{};
        }
        const QJsonObject o = object(v, where);
        if (o.size() == 1 && o.contains("output")) {
            const QJsonValue out = o.value("output");
            return system_events::Output{
                out.isNull() ? std::nullopt : std::optional<QString>(text(out, where + ".output"))};
        }
        if (o.size() == 1 && o.contains("errorNumber")) {
            const QJsonValue n = o.value("errorNumber");
            system_events::Error error;
            if (!n.isNull()) {
                error.info[QStringLiteral("NSAppleScriptErrorNumber")] =
                    PropertyValue{integer<std::int64_t>(n, where + ".errorNumber")};
            }
            return error;
        }
        fail(where,
             QStringLiteral(
                 "expected {\"output\": text}, {\"errorNumber\": n} or \"cannotCreateScript\""));
        return system_events::Output{};
    }

    WindowServerAnswer windowServer(const QJsonValue& v) {
        if (v.isString() && v.toString() == QLatin1String("unavailable")) {
            return WindowServerUnavailable{};
        }
        return property(v, QStringLiteral("windowServer"));
    }

    // Plain JSON as a property list; whole numbers become integers.
    PropertyValue property(const QJsonValue& v, const QString& where) {
        PropertyValue result;
        switch (v.type()) {
            case QJsonValue::Bool:
                result.value = v.toBool();
                break;
            case QJsonValue::Double: {
                const double d = number(v, where);
                if (d == std::trunc(d) && std::abs(d) < 9.0e15) {
                    result.value = static_cast<std::int64_t>(d);
                } else {
                    result.value = d;
                }
                break;
            }
            case QJsonValue::String:
                result.value = v.toString();
                break;
            case QJsonValue::Array: {
                PropertyList list;
                const QJsonArray a = v.toArray();
                for (qsizetype i = 0; i < a.size(); ++i) {
                    list.push_back(property(a[i], where + QStringLiteral("[%1]").arg(i)));
                }
                result.value = std::move(list);
                break;
            }
            case QJsonValue::Object: {
                PropertyDict dict;
                const QJsonObject o = v.toObject();
                for (auto it = o.begin(); it != o.end(); ++it) {
                    dict[it.key()] = property(it.value(), where + QLatin1Char('.') + it.key());
                }
                result.value = std::move(dict);
                break;
            }
            default:
                fail(where, QStringLiteral("null is not a value here"));
        }
        return result;
    }
};

// At most `limit` bytes of the file, in a buffer the size of what it holds: a small document
// costs its own size, not the limit. A file that grows while it is read is followed up to the
// limit.
std::optional<QByteArray> readAtMost(QFile& file, qint64 limit) {
    QByteArray bytes(qsizetype(std::clamp<qint64>(file.size() + 1, 1, limit)), Qt::Uninitialized);
    qsizetype filled = 0;
    while (true) {
        if (filled == bytes.size()) {
            if (bytes.size() >= limit) {
                break;
            }
            bytes.resize(qsizetype(std::min<qint64>(limit, 2 * qint64(bytes.size()))));
        }
        const qint64 n = file.read(bytes.data() + filled, bytes.size() - filled);
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        filled += qsizetype(n);
    }
    bytes.truncate(filled);
    return bytes;
}

}  // namespace

DocumentResult parseDesktopDocument(const QByteArray& json) {
    if (json.size() > maxDocumentBytes) {
        return DocumentProblem{
            QStringLiteral("document larger than %1 bytes").arg(maxDocumentBytes)};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        return DocumentProblem{QStringLiteral("not valid JSON at offset %1: %2")
                                   .arg(error.offset)
                                   .arg(error.errorString())};
    }
    if (!document.isObject()) {
        return DocumentProblem{QStringLiteral("document: expected an object")};
    }
    Reader reader;
    Desktop desktop = reader.desktop(document.object());
    if (reader.problem) {
        return DocumentProblem{*reader.problem};
    }
    return desktop;
}

DocumentResult readDesktopDocument(const QString& path) {
    const auto unreadable = [&path](const QString& why) {
        return DocumentProblem{QStringLiteral("cannot read %1: %2").arg(path, why)};
    };
    // Opened without waiting, so that a FIFO or a device under the name cannot hold the caller,
    // and read only when it is a regular file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return unreadable(QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return unreadable(QStringLiteral("not a regular file"));
    }
    QFile file;
    // Unbuffered: the bytes go straight into the document's own buffer.
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return unreadable(file.errorString());
    }
    // Read one byte more than allowed, so that an oversized file is refused without reading it all.
    const auto json = readAtMost(file, maxDocumentBytes + 1);
    if (!json || file.error() != QFileDevice::NoError) {
        return unreadable(file.errorString());
    }
    return parseDesktopDocument(*json);
}

}  // namespace nmt::sim
