#include "platform/sim/DesktopDocument.h"
#include "platform/sim/DesktopDocumentSource.h"
#include "session/DetectSessions.h"
#include "support/ManualDispatcher.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <sys/stat.h>

#ifndef NMT_SOURCE_DIR
#error "NMT_SOURCE_DIR must name the repository root"
#endif

namespace nmt::sim {
namespace {

using Source = SessionInfo::Source;

const Desktop* desktopOf(const DocumentResult& r) {
    return std::get_if<Desktop>(&r);
}

QString problemOf(const DocumentResult& r) {
    auto* p = std::get_if<DocumentProblem>(&r);
    return p ? p->reason : QString();
}

TEST(DesktopDocument, ReadsEveryField) {
    const auto result = parseDesktopDocument(R"({
        "accessibilityTrusted": false,
        "automation": -10004,
        "clients": [
            {"pid": 501, "windows": [
                {"title": "Office PC", "subrole": "AXUnknown", "width": 1920.5, "height": 1080,
                 "minimized": true, "layer": 3, "inWindowServerList": false,
                 "nameReadableBySystemEvents": false, "axOwnerPid": 9,
                 "ax": {"AXSize": {"error": -25204, "value": {"size": [10, 20]}},
                        "AXTitle": {"value": 7},
                        "AXMinimized": {"value": {"valueType": 1}}},
                 "windowServerEntry": {"kCGWindowOwnerPID": 501, "kCGWindowBounds": {"Width": 1.5}}},
                {"title": null}
            ]},
            {"pid": 502, "bundleIdentifier": "com.example.other", "axWindows": {"value": "oops"}}
        ],
        "systemEvents": {"errorNumber": -1743},
        "windowServer": "unavailable",
        "systemEventsRunning": false,
        "systemEventsDelaySeconds": 2.5
    })");
    ASSERT_EQ(problemOf(result), QString());
    const Desktop& d = *desktopOf(result);
    EXPECT_FALSE(d.axTrusted);
    EXPECT_EQ(d.automationAnswer, -10004);
    ASSERT_EQ(d.clients.size(), 2u);
    const Window& w = d.clients[0].windows[0];
    EXPECT_EQ(w.title, QString("Office PC"));
    EXPECT_EQ(w.subrole, "AXUnknown");
    EXPECT_EQ(w.width, 1920.5);
    EXPECT_EQ(w.height, 1080);
    EXPECT_TRUE(w.minimized);
    EXPECT_EQ(w.layer, 3);
    EXPECT_FALSE(w.inWindowServerList);
    EXPECT_FALSE(w.nameReadableBySystemEvents);
    EXPECT_EQ(w.ownerPid, 9);
    EXPECT_EQ(w.axOverrides.at("AXSize").error, -25204);
    EXPECT_EQ(w.axOverrides.at("AXSize").value, platform::AXValue(platform::AXValueBox{2, 10, 20}));
    EXPECT_EQ(w.axOverrides.at("AXTitle").value, platform::AXValue(7.0));
    EXPECT_EQ(w.axOverrides.at("AXMinimized").value,
              platform::AXValue(platform::AXValueBox{1, 0, 0}));
    const platform::PropertyDict& entry = *w.windowServerEntry;
    EXPECT_EQ(entry.at("kCGWindowOwnerPID").asInteger(), 501);
    EXPECT_EQ(entry.at("kCGWindowBounds").asDict()->at("Width").value,
              platform::PropertyValue{1.5}.value);
    EXPECT_FALSE(d.clients[0].windows[1].title.has_value());
    EXPECT_EQ(d.clients[1].bundleIdentifier, "com.example.other");
    EXPECT_EQ(d.clients[1].axWindowsOverride->value, platform::AXValue(QString("oops")));
    ASSERT_TRUE(std::holds_alternative<system_events::Error>(*d.systemEvents));
    EXPECT_TRUE(std::holds_alternative<WindowServerUnavailable>(*d.windowServer));
    EXPECT_FALSE(d.systemEventsRunning);
    EXPECT_EQ(d.systemEventsDelaySeconds, 2.5);
}

TEST(DesktopDocument, EmptyObjectIsTheEmptyDesktop) {
    const auto result = parseDesktopDocument("{}");
    ASSERT_TRUE(desktopOf(result));
    EXPECT_TRUE(desktopOf(result)->axTrusted);
    EXPECT_EQ(desktopOf(result)->automationAnswer, 0);
    EXPECT_TRUE(desktopOf(result)->clients.empty());
    EXPECT_TRUE(desktopOf(result)->systemEventsRunning);
    EXPECT_EQ(desktopOf(result)->systemEventsDelaySeconds, 0);
}

TEST(DesktopDocument, ProblemsNameWhereAndWhat) {
    const std::pair<QByteArray, const char*> cases[] = {
        {"", "not valid JSON"},
        {"{\"clients\": [", "not valid JSON"},
        {"[]", "document: expected an object"},
        {"{\"clients\": 3}", "clients: expected a list"},
        {"{\"clients\": [{}]}", "clients[0]: missing \"pid\""},
        {"{\"clients\": [{\"pid\": \"501\"}]}", "clients[0].pid: expected a number"},
        {"{\"clients\": [{\"pid\": 1.5}]}", "clients[0].pid: expected a whole number in range"},
        {"{\"clients\": [{\"pid\": 1e12}]}", "clients[0].pid: expected a whole number in range"},
        {"{\"clients\": [{\"pid\": 1, \"windows\": [{\"titel\": \"x\"}]}]}",
         "clients[0].windows[0]: unknown key \"titel\""},
        {"{\"clients\": [{\"pid\": 1, \"windows\": [{\"width\": \"wide\"}]}]}",
         "clients[0].windows[0].width: expected a number"},
        {"{\"clients\": [{\"pid\": 1, \"windows\": [{\"title\": 5}]}]}",
         "clients[0].windows[0].title: expected text"},
        {"{\"accessibilityTrusted\": \"yes\"}",
         "document.accessibilityTrusted: expected true or false"},
        {"{\"automation\": \"maybe\"}", "automation: expected \"granted\""},
        {"{\"systemEvents\": {\"text\": \"x\"}}", "systemEvents: expected"},
        {"{\"windowServer\": [null]}", "windowServer[0]: null is not a value here"},
        {"{\"clients\": [{\"pid\": 1, \"windows\": [{\"ax\": {\"AXSize\": {\"value\": {\"size\": "
         "[1]}}}}]}]}",
         "clients[0].windows[0].ax.AXSize.value.size: expected [width, height]"},
        {QByteArray(maxDocumentBytes + 1, ' '), "document larger than"},
        {"{\"systemEventsDelaySeconds\": -1}", "systemEventsDelaySeconds: expected 0 to 300"},
        {"{\"systemEventsDelaySeconds\": 301}", "systemEventsDelaySeconds: expected 0 to 300"},
        {"{\"systemEventsRunning\": 1}", "document.systemEventsRunning: expected true or false"},
    };
    for (const auto& [json, expected] : cases) {
        const auto result = parseDesktopDocument(json);
        EXPECT_FALSE(desktopOf(result)) << expected;
        EXPECT_TRUE(problemOf(result).contains(expected))
            << expected << " | got: " << problemOf(result).toStdString();
    }
}

struct ExampleCase {
    const char* file;
    DetectorStatus status;
};

TEST(DesktopDocument, ExamplesDetectAsDocumented) {
    const ExampleCase cases[] = {
        {"no-client.json", DetectorStatus::appNotRunning()},
        {"two-sessions.json",
         DetectorStatus::sessions(
             {{"Office PC", Source::axNamed}, {"Lab Workstation", Source::axNamed, true}})},
        {"untitled-sessions.json", DetectorStatus::sessions({{std::nullopt, Source::axUnnamed},
                                                             {std::nullopt, Source::axUnnamed}})},
        {"permission-missing.json", DetectorStatus::needsAXPermission()},
    };
    testing::ManualDispatcher clock;
    for (const auto& c : cases) {
        const auto result =
            readDesktopDocument(QStringLiteral(NMT_SOURCE_DIR "/examples/") + c.file);
        ASSERT_EQ(problemOf(result), QString()) << c.file;
        SimulatedDesktop desktop(*desktopOf(result));
        const DetectionPorts ports{desktop, desktop, desktop,
                                   desktop, clock,   platform::windowsApp()};
        EXPECT_EQ(detectSessions(ports, nullptr), c.status) << c.file;
    }
}

void write(const QString& path, const QByteArray& content) {
    QFile file(path + ".tmp");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QFile::remove(path);
    ASSERT_TRUE(QFile::rename(path + ".tmp", path));
}

TEST(DesktopDocumentSource, ReportsEachChangeOfHealthOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath("desktop.json");
    QStringList reports;
    DesktopDocumentSource source(path, [&](const QString& line) { reports << line; });

    EXPECT_TRUE(source.current().clients.empty());  // missing
    EXPECT_TRUE(source.current().axTrusted);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains("cannot read")) << reports[0].toStdString();
    EXPECT_TRUE(reports[0].endsWith("answering as an empty desktop"));

    write(path, R"({"clients": [{"pid": 7}]})");
    EXPECT_EQ(source.current().clients.size(), 1u);
    EXPECT_EQ(source.current().clients.size(), 1u);
    ASSERT_EQ(reports.size(), 2);
    EXPECT_TRUE(reports[1].endsWith(": read"));

    write(path, R"({"clients": [{"pid": 7}, {"pid": 8}]})");
    EXPECT_EQ(source.current().clients.size(), 2u);
    EXPECT_EQ(reports.size(), 2);  // healthy before and after: nothing to say

    write(path, R"({"clients": [{"pid": )");
    EXPECT_TRUE(source.current().clients.empty());
    EXPECT_TRUE(source.current().clients.empty());
    ASSERT_EQ(reports.size(), 3);
    EXPECT_TRUE(reports[2].contains("not valid JSON"));
}

// A document of any size up to the limit is read whole, and one byte more is refused.
TEST(DesktopDocument, ReadsUpToTheLimit) {
    QTemporaryDir dir;
    const QByteArray small = R"({"clients": [{"pid": 7}]})";
    const std::pair<QByteArray, qsizetype> cases[] = {
        {small, 1},
        {small + QByteArray(maxDocumentBytes - small.size(), ' '), 1},
        {small + QByteArray(maxDocumentBytes + 1 - small.size(), ' '), 0},
        {small + QByteArray(3 * maxDocumentBytes, ' '), 0},
    };
    for (const auto& [content, clients] : cases) {
        SCOPED_TRACE(content.size());
        const QString path = dir.filePath("desktop.json");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        const auto result = readDesktopDocument(path);
        if (clients) {
            ASSERT_TRUE(desktopOf(result)) << problemOf(result).toStdString();
            EXPECT_EQ(desktopOf(result)->clients.size(), std::size_t(clients));
        } else {
            EXPECT_TRUE(problemOf(result).contains("document larger than"));
        }
    }
}

// Every thread that asks has its own reading: a change reaches each of them, and is reported
// once. A new source reports afresh, also where an earlier one on the same path was.
TEST(DesktopDocumentSource, EachThreadReadsItsOwn) {
    QTemporaryDir dir;
    const QString path = dir.filePath("desktop.json");
    QStringList reports;  // the callback runs on the asking thread, one at a time here
    DesktopDocumentSource source(path, [&](const QString& line) { reports << line; });
    auto clientsSeenElsewhere = [&] {
        std::size_t seen = 99;
        std::thread([&] { seen = source.current().clients.size(); }).join();
        return seen;
    };

    write(path, R"({"clients": [{"pid": 7}]})");
    EXPECT_EQ(source.current().clients.size(), 1u);
    EXPECT_EQ(clientsSeenElsewhere(), 1u);
    write(path, R"({"clients": [{"pid": 7}, {"pid": 8}]})");
    EXPECT_EQ(clientsSeenElsewhere(), 2u);
    EXPECT_EQ(source.current().clients.size(), 2u);
    write(path, R"({"clients": )");
    EXPECT_EQ(clientsSeenElsewhere(), 0u);
    EXPECT_TRUE(source.current().clients.empty());
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains("not valid JSON"));

    for (int i = 0; i < 2; ++i) {
        QStringList own;
        DesktopDocumentSource again(path, [&](const QString& line) { own << line; });
        EXPECT_TRUE(again.current().clients.empty());
        EXPECT_EQ(own.size(), 1) << i;
    }
}

TEST(DesktopDocumentSource, EventLines) {
    QTemporaryDir dir;
    const QString doc = dir.filePath("desk.json");
    const QString log = DesktopDocumentSource::eventLogPath(doc);
    EXPECT_EQ(log, dir.filePath("desk.events.log"));
    appendEventLine(log, event::SelfActivated{});
    appendEventLine(log, event::ActivationYielded{501});
    appendEventLine(log, event::AppActivated{501, 1});
    appendEventLine(log, event::WindowAttributeSet{501, 2, "AXMinimized", false});
    appendEventLine(log, event::WindowRaised{501, 2, "Office PC"});
    appendEventLine(log, event::PermissionAsked{false});  // a poll's check: not logged
    appendEventLine(log, event::TargetLaunched{"com.apple.systemevents"});
    appendEventLine(log, event::PermissionAsked{true});
    appendEventLine(log, event::AccessibilityGrantRequested{});
    std::thread([&] { appendEventLine(log, event::AccessibilityGrantRequested{}); }).join();
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto lines = file.readAll().trimmed().split('\n');
    QStringList kinds;
    for (const auto& line : lines) {
        kinds << QJsonDocument::fromJson(line).object()["event"].toString();
    }
    EXPECT_EQ(kinds, (QStringList{"activateSelf", "yield", "activate", "setAttribute", "raise",
                                  "launch", "automationQuestion", "grant", "grant"}));
    ASSERT_EQ(lines.size(), 9);
    const auto raise = QJsonDocument::fromJson(lines[4]).object();
    EXPECT_EQ(raise["title"].toString(), "Office PC");
    EXPECT_EQ(raise["window"].toInt(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(lines[2]).object()["options"].toInt(), 1);
    const auto set = QJsonDocument::fromJson(lines[3]).object();
    EXPECT_EQ(set["attribute"].toString(), "AXMinimized");
    EXPECT_EQ(set["value"], QJsonValue(false));
    EXPECT_EQ(QJsonDocument::fromJson(lines[5]).object()["bundleIdentifier"].toString(),
              "com.apple.systemevents");
    // Each line says whether the main thread caused it.
    EXPECT_TRUE(QJsonDocument::fromJson(lines[7]).object()["mainThread"].toBool());
    EXPECT_FALSE(QJsonDocument::fromJson(lines[8]).object()["mainThread"].toBool());
}

// A document that is no regular file (a FIFO nobody writes to, a folder, a device) answers as an
// unreadable one at once, at the start or when it replaces a good document while the
// application runs; nothing waits for a writer that never comes.
TEST(DesktopDocumentSource, SpecialFilesAnswerAsUnreadableWithoutWaiting) {
    QTemporaryDir dir;
    const QString path = dir.filePath("desktop.json");
    const auto makeFifo = [&] {
        QFile::remove(path);
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    };
    struct Case {
        const char* name;
        std::function<bool()> make;
    };
    const Case cases[] = {
        {"a FIFO", makeFifo},
        {"a folder",
         [&] {
             QFile::remove(path);
             return QDir().mkdir(path);
         }},
        {"a character device",
         [&] {
             QFile::remove(path);
             return QFile::link("/dev/zero", path);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make());
        QStringList reports;
        DesktopDocumentSource source(path, [&](const QString& line) { reports << line; });
        EXPECT_TRUE(source.current().clients.empty());
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(reports[0].contains("not a regular file")) << reports[0].toStdString();

        // Good, then replaced by the special file again while running.
        QDir(path).removeRecursively();
        QFile::remove(path);
        write(path, R"({"clients": [{"pid": 7}]})");
        EXPECT_EQ(source.current().clients.size(), 1u);
        QFile::remove(path);
        ASSERT_TRUE(c.make());
        EXPECT_TRUE(source.current().clients.empty());
        EXPECT_EQ(reports.size(), 3);
        QDir(path).removeRecursively();
        QFile::remove(path);
    }
}

// The event log beside the document is not written through a link planted under its name.
TEST(DesktopDocumentSource, EventLogIsNotWrittenThroughALink) {
    QTemporaryDir dir;
    const QString victim = dir.filePath("victim.txt");
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep\n");
    file.close();
    const QString log = DesktopDocumentSource::eventLogPath(dir.filePath("desk.json"));
    ASSERT_TRUE(QFile::link(victim, log));
    appendEventLine(log, event::SelfActivated{});
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep\n");
}

// The application's desktop answers every poll for as long as it runs: it hands events to its
// sink and keeps nothing itself.
TEST(SimulatedDesktop, ApplicationDesktopKeepsNoRecords) {
    SimulatedDesktop desktop([] { return Desktop{}; }, SimulatedDesktop::Records::none);
    int sunk = 0;
    desktop.setEventSink([&](const Event&) { ++sunk; });
    for (int i = 0; i < 100; ++i) {
        desktop.determinePermissionToAutomateTarget({}, 0, 0, false);
        desktop.createScript(QStringLiteral("tell application \"System Events\""));
    }
    EXPECT_EQ(sunk, 100);
    EXPECT_TRUE(desktop.events().empty());
    EXPECT_TRUE(desktop.scriptSources().empty());
}

}  // namespace
}  // namespace nmt::sim
