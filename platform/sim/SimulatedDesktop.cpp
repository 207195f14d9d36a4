#include "platform/sim/SimulatedDesktop.h"

#include "platform/TitleCap.h"

#include <algorithm>
#include <chrono>

namespace nmt::sim {

using namespace platform;

namespace {

constexpr std::uint32_t applicationIndex = 0xFFFFFFFFu;
constexpr std::int32_t errAEEventNotPermitted = -1743;
constexpr std::int32_t errAEDescNotFound = -1701;
constexpr std::int32_t procNotFound = -600;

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
    SimulatedScript(AppleScriptOutcome outcome, std::function<void()> beforeAnswer)
        : outcome_(std::move(outcome)), beforeAnswer_(std::move(beforeAnswer)) {}
    AppleScriptOutcome executeAndReturnError() override {
        beforeAnswer_();
        return outcome_;
    }

private:
    AppleScriptOutcome outcome_;
    std::function<void()> beforeAnswer_;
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
    // A desktop read from its provider takes no lock: the two pollers ask at the same moments.
    if (usesFixed_) {
        std::lock_guard lock(mutex_);
        return fixed_;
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

std::vector<PortCall> SimulatedDesktop::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void SimulatedDesktop::setScriptGate(std::function<void()> gate) {
    auto shared = gate ? std::make_shared<const std::function<void()>>(std::move(gate)) : nullptr;
    std::lock_guard lock(mutex_);
    scriptGate_ = std::move(shared);
}

void SimulatedDesktop::recordCall(const char* operation) {
    if (!keepsRecords_) {
        return;
    }
    PortCall call{QString::fromLatin1(operation), std::this_thread::get_id()};
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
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

// Accessibility

bool SimulatedDesktop::isProcessTrusted() {
    recordCall("isProcessTrusted");
    return snapshot()->axTrusted;
}

void SimulatedDesktop::requestAccessibilityGrant() {
    recordCall("requestAccessibilityGrant");
    record(event::AccessibilityGrantRequested{});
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
    recordCall("createApplication");
    return handOut(elementFor(pid, applicationIndex));
}

AXCopyResult SimulatedDesktop::copyAttributeValue(const AXElement& element,
                                                  const QString& attribute) {
    recordCall("copyAttributeValue");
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

std::int32_t SimulatedDesktop::setAttributeValue(const AXElement& element, const QString& attribute,
                                                 const AXValue& value) {
    recordCall("setAttributeValue");
    const Snapshot snap = snapshot();
    const Desktop& d = *snap;
    if (!d.axTrusted) {
        return ax_error::apiDisabled;
    }
    const Window* window = findWindow(d, element);
    if (!window) {
        return ax_error::invalidUIElement;
    }
    if (attribute != QLatin1String("AXMinimized") && attribute != QLatin1String("AXMain")) {
        return ax_error::attributeUnsupported;
    }
    const bool* flag = std::get_if<bool>(&value);
    if (!flag) {
        return ax_error::illegalArgument;
    }
    record(event::WindowAttributeSet{pidOf(element), int(indexOf(element)), attribute, *flag});
    return ax_error::success;
}

AXPidResult SimulatedDesktop::getPid(const AXElement& element) {
    recordCall("getPid");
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
    recordCall("performAction");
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
    if (window->raiseError != ax_error::success) {
        return window->raiseError;
    }
    record(event::WindowRaised{pidOf(element), int(indexOf(element)),
                               window->title.value_or(QString())});
    return ax_error::success;
}

std::int32_t SimulatedDesktop::ownPid() {
    recordCall("ownPid");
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
    const auto clients = clientsWithBundle(d, remoteClientBundleIdentifier);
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
    recordCall("createScript");
    std::shared_ptr<const std::function<void()>> gate;
    {
        std::lock_guard lock(mutex_);
        if (keepsRecords_) {
            scriptSources_.push_back(source);
        }
        gate = scriptGate_;
    }
    const Snapshot snap = snapshot();
    const auto answer = systemEventsAnswer(*snap);
    if (std::holds_alternative<system_events::CannotCreateScript>(answer)) {
        return nullptr;
    }
    // The script lives only within the pass that made it, so the desktop outlives it.
    const double delay =
        std::clamp(snap->systemEventsDelaySeconds, 0.0, Desktop::maxSystemEventsDelaySeconds);
    auto beforeAnswer = [this, gate, delay] {
        recordCall("executeAndReturnError");
        if (delay > 0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(delay));
        }
        if (gate) {
            (*gate)();
        }
    };
    if (auto* error = std::get_if<system_events::Error>(&answer)) {
        return std::make_unique<SimulatedScript>(AppleScriptError{error->info},
                                                 std::move(beforeAnswer));
    }
    return std::make_unique<SimulatedScript>(
        AppleScriptResult{std::get<system_events::Output>(answer).text}, std::move(beforeAnswer));
}

AECreateResult SimulatedDesktop::createDesc(std::uint32_t, const QByteArray&) {
    recordCall("createDesc");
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
    recordCall("disposeDesc");
    std::lock_guard lock(mutex_);
    return liveDescriptors_.erase(desc.id) ? 0 : errAEDescNotFound;
}

std::int32_t SimulatedDesktop::determinePermissionToAutomateTarget(AEDesc, std::uint32_t,
                                                                   std::uint32_t, bool askUser) {
    recordCall("determinePermissionToAutomateTarget");
    record(event::PermissionAsked{askUser});
    const Snapshot snap = snapshot();
    if (!targetRuns(*snap)) {
        return procNotFound;
    }
    return snap->automationAnswer;
}

std::optional<AEDesc> SimulatedDesktop::descriptorWithBundleIdentifier(const QString&) {
    recordCall("descriptorWithBundleIdentifier");
    if (!snapshot()->bundleDescriptorAvailable) {
        return std::nullopt;
    }
    // Owned by the platform object, never disposed by the caller.
    return AEDesc{0};
}

bool SimulatedDesktop::targetRuns(const Desktop& d) const {
    std::lock_guard lock(mutex_);
    return d.systemEventsRunning || (targetLaunched_ && d.systemEventsStartsOnLaunch);
}

bool SimulatedDesktop::isTargetRunning(const QString&) {
    recordCall("isTargetRunning");
    return targetRuns(*snapshot());
}

void SimulatedDesktop::launchTarget(const QString& bundleIdentifier) {
    recordCall("launchTarget");
    {
        std::lock_guard lock(mutex_);
        targetLaunched_ = true;
    }
    record(event::TargetLaunched{bundleIdentifier});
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
    recordCall("copyWindowInfo");
    const auto answer = windowServerAnswer(*snapshot());
    if (auto* value = std::get_if<PropertyValue>(&answer)) {
        return *value;
    }
    return std::nullopt;
}

// Applications and workspace

std::vector<RunningApplication> SimulatedDesktop::runningApplications(const ClientLookup& lookup) {
    const auto* bundle = std::get_if<BundleIdentifier>(&lookup);
    if (!bundle) {
        return {};
    }
    const QString& bundleIdentifier = bundle->value;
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
    const Snapshot snap = snapshot();
    const Client* client = findClient(*snap, app.processIdentifier);
    if (!client || !client->activates) {
        return false;
    }
    record(event::AppActivated{app.processIdentifier, options});
    return true;
}

void SimulatedDesktop::activateSelfIgnoringOtherApps() {
    record(event::SelfActivated{});
}

void SimulatedDesktop::yieldActivation(const RunningApplication& app) {
    record(event::ActivationYielded{app.processIdentifier});
}

}  // namespace nmt::sim
