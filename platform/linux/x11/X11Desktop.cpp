#include "platform/linux/x11/X11Desktop.h"

#include "platform/linux/x11/ClientProcesses.h"
#include "platform/linux/x11/X11Display.h"

#include <algorithm>

#include <unistd.h>

namespace nmt::platform::x11 {
namespace {

// An element is a process (the application) or one of its windows.
constexpr std::uint64_t windowFlag = std::uint64_t(1) << 63;

AXElement element(std::uint64_t id) {
    AXElement e;
    e.id = id;
    return e;
}
AXElement applicationElement(std::int32_t pid) {
    return element(std::uint64_t(std::uint32_t(pid)));
}
AXElement windowElement(std::int32_t pid, std::uint32_t window) {
    return element(windowFlag | (std::uint64_t(std::uint32_t(pid) & 0x7FFFFFFFu) << 32) | window);
}
bool isWindow(const AXElement& e) {
    return (e.id & windowFlag) != 0;
}
std::int32_t pidOf(const AXElement& e) {
    return std::int32_t((e.id >> 32) & 0x7FFFFFFFu);
}
std::int32_t applicationPid(const AXElement& e) {
    return std::int32_t(std::uint32_t(e.id));
}
std::uint32_t windowOf(const AXElement& e) {
    return std::uint32_t(e.id & 0xFFFFFFFFu);
}

// The name list, computed when the script runs (System Events answers at that moment).
class WindowNamesScript final : public AppleScript {
public:
    explicit WindowNamesScript(X11Desktop& desktop) : desktop_(desktop) {}
    AppleScriptOutcome executeAndReturnError() override {
        return AppleScriptResult{desktop_.clientWindowNames()};
    }

private:
    X11Desktop& desktop_;
};

}  // namespace

X11Desktop::X11Desktop(std::unique_ptr<X11Display> display, Options options)
    : display_(std::move(display)), options_(std::move(options)), uid_(::getuid()) {}

X11Desktop::~X11Desktop() = default;

// Accessibility

bool X11Desktop::isProcessTrusted() {
    return options_.trusted && options_.trusted();
}

void X11Desktop::requestAccessibilityGrant() {
    if (options_.grantAccessibility) {
        options_.grantAccessibility();
    }
}

QString X11Desktop::trustAdvice() {
    return options_.trustAdvice ? options_.trustAdvice() : QString();
}

AXElement X11Desktop::createApplication(std::int32_t pid) {
    return applicationElement(pid);
}

std::optional<X11Window> X11Desktop::knownWindow(std::uint32_t id) const {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(id);
    if (it == windows_.end()) {
        return std::nullopt;
    }
    return it->second;
}

AXCopyResult X11Desktop::copyAttributeValue(const AXElement& element, const QString& attribute) {
    if (!isWindow(element)) {
        if (attribute != QLatin1String("AXWindows")) {
            return {ax_error::attributeUnsupported, std::nullopt};
        }
        const std::int32_t pid = applicationPid(element);
        std::optional<WindowPicture> picture;
        {
            std::lock_guard lock(mutex_);
            picture.swap(picture_);
            names_.reset();  // whatever happens now, it is no picture for the names
        }
        // The client's processes are one application; any other process is one of its own.
        ClientCheck check(*this, picture ? std::move(picture->clients)
                                         : std::unordered_map<std::int32_t, QString>{});
        const bool client = check(pid);
        if (!client && !processExists(pid, uid_, options_.procRoot)) {
            return {ax_error::cannotComplete, std::nullopt};
        }
        // The list the instances were just found in, else the window manager's now.
        std::optional<std::vector<X11Window>> windows;
        if (picture) {
            windows = std::move(picture->windows);
        } else if (display_) {
            windows = display_->clientWindows(X11Display::Order::mapping);
        }
        if (!windows) {
            return {ax_error::cannotComplete, std::nullopt};
        }
        std::vector<AXElement> elements;
        std::unordered_map<std::uint32_t, X11Window> known;
        WindowNames names;
        for (auto& window : *windows) {
            const bool clients = window.pid && check(*window.pid);
            if (clients) {
                names.clientSeen = true;
                // A window without a name cannot be read by the script and is skipped.
                if (window.title && isSessionCandidate(window)) {
                    names.titles.push_back(*window.title);
                }
            }
            if (isSessionCandidate(window) && window.pid &&
                (*window.pid == pid || (client && clients))) {
                elements.push_back(windowElement(pid, window.id));
                known.emplace(window.id, std::move(window));
            }
        }
        {
            std::lock_guard lock(mutex_);
            windows_ = std::move(known);
            names_ = std::move(names);
        }
        return {ax_error::success, AXValue(std::move(elements))};
    }
    const auto window = knownWindow(windowOf(element));
    if (!window) {
        return {ax_error::invalidUIElement, std::nullopt};
    }
    return windowAttribute(*window, attribute);
}

QString X11Desktop::clientProgramOf(std::int32_t pid) const {
    return programRunBy(pid, options_.clientPrograms, uid_, options_.procRoot);
}

X11Desktop::ClientCheck::ClientCheck(const X11Desktop& desktop,
                                     std::unordered_map<std::int32_t, QString> answers)
    : desktop_(desktop), answers_(std::move(answers)) {}

const QString& X11Desktop::ClientCheck::program(std::int32_t pid) {
    auto [it, added] = answers_.try_emplace(pid);
    if (added) {
        it->second = desktop_.clientProgramOf(pid);
    }
    return it->second;
}

void X11Desktop::dropPicture() {
    std::lock_guard lock(mutex_);
    picture_.reset();
}

AXPidResult X11Desktop::getPid(const AXElement& element) {
    if (!isWindow(element)) {
        return {ax_error::success, applicationPid(element)};
    }
    const auto window = knownWindow(windowOf(element));
    if (!window || !window->pid) {
        return {ax_error::invalidUIElement, 0};
    }
    return {ax_error::success, *window->pid};
}

std::int32_t X11Desktop::performAction(const AXElement& element, const QString& action) {
    dropPicture();
    if (!isWindow(element) || pidOf(element) == 0) {
        return ax_error::invalidUIElement;
    }
    if (action != QLatin1String("AXRaise")) {
        return ax_error::failure;
    }
    if (!display_ || !display_->activate(windowOf(element))) {
        return ax_error::cannotComplete;
    }
    return ax_error::success;
}

std::int32_t X11Desktop::setAttributeValue(const AXElement& element, const QString&,
                                           const AXValue&) {
    if (!isWindow(element) || !knownWindow(windowOf(element))) {
        return ax_error::invalidUIElement;
    }
    return ax_error::attributeUnsupported;
}

std::int32_t X11Desktop::ownPid() {
    return std::int32_t(::getpid());
}

// Apple Events and AppleScript: the window manager answers for System Events.

std::optional<QString> X11Desktop::clientWindowNames() {
    // What the pass's AXWindows just read, once; else the window manager is asked now.
    std::optional<WindowNames> picture;
    {
        std::lock_guard lock(mutex_);
        picture.swap(names_);
        picture_.reset();
    }
    if (!picture) {
        // The windows' own processes are asked (a few), not every process on the system.
        picture.emplace();
        auto windows =
            display_ ? display_->clientWindows(X11Display::Order::mapping) : std::nullopt;
        ClientCheck check(*this);
        for (const auto& window : windows.value_or(std::vector<X11Window>{})) {
            if (!window.pid || !check(*window.pid)) {
                continue;
            }
            picture->clientSeen = true;
            // A window without a name cannot be read by the script and is skipped.
            if (window.title && isSessionCandidate(window)) {
                picture->titles.push_back(*window.title);
            }
        }
    }
    if (!picture->clientSeen &&
        processesRunningAny(options_.clientPrograms, uid_, options_.procRoot).empty()) {
        return std::nullopt;  // no such process: the script returns nothing
    }
    QString names;
    for (const QString& title : picture->titles) {
        names += title + QLatin1Char('\n');
    }
    return names;
}

std::unique_ptr<AppleScript> X11Desktop::createScript(const QString&) {
    return std::make_unique<WindowNamesScript>(*this);
}

AECreateResult X11Desktop::createDesc(std::uint32_t, const QByteArray&) {
    std::lock_guard lock(mutex_);
    return {0, AEDesc{nextDescriptor_++}};
}

std::int32_t X11Desktop::disposeDesc(AEDesc) {
    return 0;
}

std::int32_t X11Desktop::determinePermissionToAutomateTarget(AEDesc, std::uint32_t, std::uint32_t,
                                                             bool) {
    return 0;  // nothing on this desktop asks for consent to read window names
}

std::optional<AEDesc> X11Desktop::descriptorWithBundleIdentifier(const QString&) {
    return AEDesc{0};
}

bool X11Desktop::isTargetRunning(const QString&) {
    return true;
}

void X11Desktop::launchTarget(const QString&) {}

// Window server

std::optional<PropertyValue> X11Desktop::copyWindowInfo(std::uint32_t options, std::uint32_t) {
    dropPicture();
    auto windows =
        display_ ? display_->clientWindows(X11Display::Order::stacking, X11Display::Position::read)
                 : std::nullopt;
    if (!windows) {
        return std::nullopt;
    }
    PropertyList list;
    list.reserve(windows->size());
    // Front to back, as the window server lists them.
    for (auto it = windows->rbegin(); it != windows->rend(); ++it) {
        if ((options & windowListExcludeDesktopElements) && it->kind == WindowKind::desktop) {
            continue;
        }
        list.emplace_back().value = windowInfoEntry(*it);
    }
    PropertyValue answer;
    answer.value = std::move(list);
    return answer;
}

// Applications

std::vector<RunningApplication> X11Desktop::runningApplications(const ClientLookup& client) {
    const auto* executables = std::get_if<Executables>(&client);
    if (!executables) {
        dropPicture();
        return {};
    }
    // The windows' own processes first: a few, where /proc holds hundreds. Every process is
    // looked at only when no window belongs to the client (one still connecting has none).
    const bool ours = executables->names == options_.clientPrograms;
    auto windows = display_ ? display_->clientWindows(X11Display::Order::mapping) : std::nullopt;
    ClientCheck check(*this);
    std::vector<RunningApplication> result;
    for (const auto& window : windows.value_or(std::vector<X11Window>{})) {
        if (!window.pid || std::any_of(result.begin(), result.end(), [&](const auto& app) {
                return app.processIdentifier == *window.pid;
            })) {
            continue;
        }
        QString program =
            ours ? check.program(*window.pid)
                 : programRunBy(*window.pid, executables->names, uid_, options_.procRoot);
        if (!program.isEmpty()) {
            result.push_back({*window.pid, std::move(program)});
        }
    }
    {
        // The pass's AXWindows reads what was read here.
        std::lock_guard lock(mutex_);
        if (ours && windows) {
            picture_ = WindowPicture{std::move(*windows), std::move(check).answers()};
        } else {
            picture_.reset();
        }
    }
    if (result.empty()) {
        for (auto& process : processesRunningAny(executables->names, uid_, options_.procRoot)) {
            result.push_back({process.pid, std::move(process.program)});
        }
    }
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        return a.processIdentifier < b.processIdentifier;
    });
    return result;
}

std::optional<RunningApplication> X11Desktop::runningApplication(std::int32_t pid) {
    dropPicture();
    if (!processExists(pid, uid_, options_.procRoot)) {
        return std::nullopt;
    }
    return RunningApplication{pid};
}

bool X11Desktop::activate(const RunningApplication& app, unsigned) {
    // The window manager activates windows, not processes: the raise that follows does it.
    return runningApplication(app.processIdentifier).has_value();
}

// A pager may activate any window (the raise that follows does), so this application has no
// activation to hand over first.
void X11Desktop::activateSelfIgnoringOtherApps() {}

}  // namespace nmt::platform::x11
