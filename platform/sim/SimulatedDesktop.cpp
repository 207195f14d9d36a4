#include "platform/sim/SimulatedDesktop.h"

#include "platform/TitleCap.h"

namespace nmt::sim {

using namespace platform;

namespace {

constexpr std::uint32_t applicationIndex = 0xFFFFFFFFu;
constexpr std::int32_t errAEEventNotPermitted = -1743;
constexpr std::int32_t errAEDescNotFound = -1701;

AXElement elementFor(std::int32_t pid, std::uint32_t index) {
    return {(std::uint64_t(std::uint32_t(pid)) << 32) | index, nullptr};
}

// One handed-out reference, counted while it lives.
struct LiveElement {
    explicit LiveElement(std::shared_ptr<std::atomic<long>> count) : count(std::move(count)) {
        ++*this->count;
    }
    ~LiveElement() { --*count; }
    LiveElement(const LiveElement&) = delete;
    LiveElement& operator=(const LiveElement&) = delete;
    const std::shared_ptr<std::atomic<long>> count;
};
std::int32_t pidOf(const AXElement& e) {
    return std::int32_t(std::uint32_t(e.id >> 32));
}
std::uint32_t indexOf(const AXElement& e) {
    return std::uint32_t(e.id & 0xFFFFFFFFu);
}

const Client* findClient(const Desktop& d, std::int32_t pid) {
    for (const auto& client : d.clients) {
        if (client.pid == pid) {
            return &client;
        }
    }
    return nullptr;
}

const Window* findWindow(const Desktop& d, const AXElement& e) {
    const Client* client = findClient(d, pidOf(e));
    const auto index = indexOf(e);
    if (!client || index == applicationIndex || index >= client->windows.size()) {
        return nullptr;
    }
    return &client->windows[index];
}

std::vector<const Client*> clientsWithBundle(const Desktop& d, const QString& bundleIdentifier) {
    std::vector<const Client*> result;
    for (const auto& client : d.clients) {
        if (client.bundleIdentifier == bundleIdentifier) {
            result.push_back(&client);
        }
    }
    return result;
}

class SimulatedScript final : public AppleScript {
public:
    explicit SimulatedScript(AppleScriptOutcome outcome) : outcome_(std::move(outcome)) {}
    AppleScriptOutcome executeAndReturnError() override { return outcome_; }

private:
    AppleScriptOutcome outcome_;
};

}  // namespace

SimulatedDesktop::SimulatedDesktop(Desktop desktop)
    : fixed_(std::make_shared<const Desktop>(std::move(desktop))),
      usesFixed_(true),
      keepsRecords_(true) {}

SimulatedDesktop::SimulatedDesktop(Provider provider, Records records)
    : keepsRecords_(records == Records::kept) {
    if (provider) {
        provider_ = [provider = std::move(provider)] {
            return std::make_shared<const Desktop>(provider());
        };
    }
}

SimulatedDesktop::SimulatedDesktop(SnapshotProvider provider, Records records)
    : provider_(std::move(provider)), keepsRecords_(records == Records::kept) {}

void SimulatedDesktop::setDesktop(Desktop desktop) {
    auto snapshot = std::make_shared<const Desktop>(std::move(desktop));
    std::lock_guard lock(mutex_);
    fixed_ = std::move(snapshot);
    usesFixed_ = true;
}

SimulatedDesktop::Snapshot SimulatedDesktop::snapshot() const {
    {
        std::lock_guard lock(mutex_);
        if (usesFixed_) {
            return fixed_;
        }
    }
    Snapshot answer = provider_ ? provider_() : nullptr;
    return answer ? answer : std::make_shared<const Desktop>();
}

Desktop SimulatedDesktop::desktop() const {
    return *snapshot();
}

std::vector<Event> SimulatedDesktop::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

void SimulatedDesktop::clearEvents() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

void SimulatedDesktop::setEventSink(std::function<void(const Event&)> sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

std::vector<QString> SimulatedDesktop::scriptSources() const {
    std::lock_guard lock(mutex_);
    return scriptSources_;
}

std::size_t SimulatedDesktop::liveDescriptorCount() const {
    std::lock_guard lock(mutex_);
    return liveDescriptors_.size();
}

void SimulatedDesktop::record(Event e) {
    std::function<void(const Event&)> sink;
    {
        std::lock_guard lock(mutex_);
        if (keepsRecords_) {
            events_.push_back(e);
        }
        sink = sink_;
    }
    if (sink) {
        sink(e);
    }
}

void SimulatedDesktop::simulateWake() {
    wakeObservers_.notify();
}

std::size_t SimulatedDesktop::wakeObserverCount() const {
    return wakeObservers_.size();
}

// Accessibility

bool SimulatedDesktop::isProcessTrusted() {
    return snapshot()->axTrusted;
}

long SimulatedDesktop::liveElementCount() const {
    return *liveElements_;
}

AXElement SimulatedDesktop::handOut(AXElement element) const {
    element.retained = std::make_shared<LiveElement>(liveElements_);
    return element;
}

AXCopyResult SimulatedDesktop::handOut(AXCopyResult result) const {
    if (!result.value) {
        return result;
    }
    if (auto* element = std::get_if<AXElement>(&*result.value)) {
        *element = handOut(*element);
    } else if (auto* elements = std::get_if<std::vector<AXElement>>(&*result.value)) {
        for (auto& e : *elements) {
            e = handOut(e);
        }
    }
    return result;
}

AXElement SimulatedDesktop::createApplication(std::int32_t pid) {
    return handOut(elementFor(pid, applicationIndex));
}

AXCopyResult SimulatedDesktop::copyAttributeValue(const AXElement& element,
                                                  const QString& attribute) {
    const Snapshot snap = snapshot();
    const Desktop& d = *snap;
    if (!d.axTrusted) {
        return {ax_error::apiDisabled, std::nullopt};
    }
    const Client* client = findClient(d, pidOf(element));
    if (!client) {
        return {ax_error::cannotComplete, std::nullopt};
    }
    if (indexOf(element) == applicationIndex) {
        if (attribute != QLatin1String("AXWindows")) {
            return {ax_error::attributeUnsupported, std::nullopt};
        }
        if (client->axWindowsOverride) {
            return handOut(*client->axWindowsOverride);
        }
        std::vector<AXElement> windows;
        for (std::uint32_t i = 0; i < client->windows.size(); ++i) {
            windows.push_back(handOut(elementFor(client->pid, i)));
        }
        return {ax_error::success, AXValue(std::move(windows))};
    }

    const Window* window = findWindow(d, element);
    if (!window) {
        return {ax_error::invalidUIElement, std::nullopt};
    }
    if (auto it = window->axOverrides.find(attribute); it != window->axOverrides.end()) {
        return handOut(it->second);
    }
    if (attribute == QLatin1String("AXTitle")) {
        if (!window->title) {
            return {ax_error::noValue, std::nullopt};
        }
        // As the title enters from the window server: an endless one is cut here.
        return {ax_error::success, AXValue(cappedTitle(*window->title))};
    }
    if (attribute == QLatin1String("AXSubrole")) {
        return {ax_error::success, AXValue(window->subrole)};
    }
    if (attribute == QLatin1String("AXSize")) {
        return {ax_error::success,
                AXValue(AXValueBox{axValueTypeSize, window->width, window->height})};
    }
    if (attribute == QLatin1String("AXMinimized")) {
        return {ax_error::success, AXValue(window->minimized)};
    }
    if (attribute == QLatin1String("AXRole")) {
        return {ax_error::success, AXValue(QStringLiteral("AXWindow"))};
    }
    return {ax_error::attributeUnsupported, std::nullopt};
}

AXPidResult SimulatedDesktop::getPid(const AXElement& element) {
    const Snapshot snap = snapshot();
    const Desktop& d = *snap;
    const Client* client = findClient(d, pidOf(element));
    if (!client) {
        return {ax_error::invalidUIElement, 0};
    }
    if (const Window* window = findWindow(d, element); window && window->ownerPid) {
        return {ax_error::success, *window->ownerPid};
    }
    return {ax_error::success, client->pid};
}

std::int32_t SimulatedDesktop::performAction(const AXElement& element, const QString& action) {
    const Snapshot snap = snapshot();
    const Desktop& d = *snap;
    if (!d.axTrusted) {
        return ax_error::apiDisabled;
    }
    const Window* window = findWindow(d, element);
    if (!window) {
        return ax_error::invalidUIElement;
    }
    if (action != QLatin1String("AXRaise")) {
        return ax_error::failure;
    }
    record(event::WindowRaised{pidOf(element), int(indexOf(element)),
                               window->title.value_or(QString())});
    return ax_error::success;
}

std::int32_t SimulatedDesktop::ownPid() {
    return snapshot()->ownPid;
}

// Apple Events and AppleScript

system_events::Answer SimulatedDesktop::systemEventsAnswer(const Desktop& d) {
    if (d.systemEvents) {
        return *d.systemEvents;
    }
    if (d.automationAnswer != 0) {
        return system_events::Error{
            {{appleScriptErrorNumberKey, PropertyValue{std::int64_t(errAEEventNotPermitted)}}}};
    }
    // System Events finds the first process with the client's name.
    const auto clients = clientsWithBundle(d, defaultClientBundleIdentifier);
    if (clients.empty()) {
        return system_events::Output{std::nullopt};
    }
    QString text;
    for (const auto& window : clients.front()->windows) {
        if (window.title && window.nameReadableBySystemEvents) {
            text += *window.title + QLatin1Char('\n');
        }
    }
    return system_events::Output{text};
}

std::unique_ptr<AppleScript> SimulatedDesktop::createScript(const QString& source) {
    {
        std::lock_guard lock(mutex_);
        if (keepsRecords_) {
            scriptSources_.push_back(source);
        }
    }
    const auto answer = systemEventsAnswer(*snapshot());
    if (std::holds_alternative<system_events::CannotCreateScript>(answer)) {
        return nullptr;
    }
    if (auto* error = std::get_if<system_events::Error>(&answer)) {
        return std::make_unique<SimulatedScript>(AppleScriptError{error->info});
    }
    return std::make_unique<SimulatedScript>(
        AppleScriptResult{std::get<system_events::Output>(answer).text});
}

AECreateResult SimulatedDesktop::createDesc(std::uint32_t, const QByteArray&) {
    const auto error = snapshot()->createDescError;
    if (error != 0) {
        return {error, std::nullopt};
    }
    std::lock_guard lock(mutex_);
    const auto id = nextDescriptor_++;
    liveDescriptors_.insert(id);
    return {0, AEDesc{id}};
}

std::int32_t SimulatedDesktop::disposeDesc(AEDesc desc) {
    std::lock_guard lock(mutex_);
    return liveDescriptors_.erase(desc.id) ? 0 : errAEDescNotFound;
}

std::int32_t SimulatedDesktop::determinePermissionToAutomateTarget(AEDesc, std::uint32_t,
                                                                   std::uint32_t, bool askUser) {
    record(event::PermissionAsked{askUser});
    return snapshot()->automationAnswer;
}

std::optional<AEDesc> SimulatedDesktop::descriptorWithBundleIdentifier(const QString&) {
    if (!snapshot()->bundleDescriptorAvailable) {
        return std::nullopt;
    }
    // Owned by the platform object, never disposed by the caller.
    return AEDesc{0};
}

// Window server

WindowServerAnswer SimulatedDesktop::windowServerAnswer(const Desktop& d) {
    if (d.windowServer) {
        return *d.windowServer;
    }
    PropertyList windows;
    for (const auto& client : d.clients) {
        for (const auto& window : client.windows) {
            if (!window.inWindowServerList) {
                continue;
            }
            if (window.windowServerEntry) {
                windows.push_back(PropertyValue{*window.windowServerEntry});
                continue;
            }
            PropertyDict bounds;
            bounds[QStringLiteral("X")].value = 0.0;
            bounds[QStringLiteral("Y")].value = 0.0;
            bounds[window_key::width].value = window.width;
            bounds[window_key::height].value = window.height;
            PropertyDict entry;
            entry[window_key::ownerPid].value = std::int64_t(client.pid);
            entry[window_key::layer].value = window.layer;
            entry[window_key::bounds].value = std::move(bounds);
            windows.emplace_back().value = std::move(entry);
        }
    }
    return PropertyValue{std::move(windows)};
}

std::optional<PropertyValue> SimulatedDesktop::copyWindowInfo(std::uint32_t, std::uint32_t) {
    const auto answer = windowServerAnswer(*snapshot());
    if (auto* value = std::get_if<PropertyValue>(&answer)) {
        return *value;
    }
    return std::nullopt;
}

// Applications and workspace

std::vector<RunningApplication> SimulatedDesktop::runningApplications(
    const QString& bundleIdentifier) {
    std::vector<RunningApplication> result;
    const Snapshot snap = snapshot();
    const Desktop& d = *snap;
    for (const Client* client : clientsWithBundle(d, bundleIdentifier)) {
        result.push_back({client->pid});
    }
    return result;
}

std::optional<RunningApplication> SimulatedDesktop::runningApplication(std::int32_t pid) {
    const Snapshot snap = snapshot();
    const Desktop& d = *snap;
    if (findClient(d, pid)) {
        return RunningApplication{pid};
    }
    return std::nullopt;
}

bool SimulatedDesktop::activate(const RunningApplication& app, unsigned options) {
    if (!runningApplication(app.processIdentifier)) {
        return false;
    }
    record(event::AppActivated{app.processIdentifier, options});
    return true;
}

void SimulatedDesktop::activateSelfIgnoringOtherApps() {
    record(event::SelfActivated{});
}

bool SimulatedDesktop::openURL(const QUrl& url) {
    record(event::UrlOpened{url});
    return true;
}

WakeObserverToken SimulatedDesktop::addWakeObserver(std::function<void()> onWake) {
    return wakeObservers_.add(std::move(onWake));
}

void SimulatedDesktop::removeWakeObserver(WakeObserverToken token) {
    wakeObservers_.remove(token);
}

}  // namespace nmt::sim
