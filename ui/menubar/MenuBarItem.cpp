#include "ui/menubar/MenuBarItem.h"

#include "ui/Icons.h"
#include "ui/menubar/MenuBarContent.h"

#include <QKeySequence>

namespace nmt::ui {
namespace {

template <class... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};
// Spelled out: Apple's clang before 16 (Xcode 15, the newest on macOS 13) deduces no aggregate.
template <class... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

const QString applicationName = QStringLiteral("Norvane Mac Toolkit");

Glyph glyphOf(platform::StatusSymbol symbol) {
    switch (symbol) {
        case platform::StatusSymbol::warning:
            return Glyph::warning;
        case platform::StatusSymbol::minimized:
            return Glyph::minimized;
        case platform::StatusSymbol::window:
            break;
    }
    return Glyph::window;
}

}  // namespace

platform::StatusLabel statusLabel(const MenuBarLabel& label) {
    if (auto* icon = std::get_if<MenuBarLabel::Icon>(&label.content)) {
        return *icon == MenuBarLabel::Icon::warning ? platform::StatusSymbol::warning
                                                    : platform::StatusSymbol::window;
    }
    return std::get<QString>(label.content);
}

QString menuBarToolTip(const MenuBarLabel& label) {
    if (auto* text = std::get_if<QString>(&label.content)) {
        return *text;
    }
    return applicationName;
}

MenuBarItem::MenuBarItem(const UiEnvironment& env, platform::StatusItemPort& statusItem,
                         std::function<void()> openMainWindow, QObject* parent)
    : QObject(parent),
      env_(env),
      statusItem_(statusItem),
      openMainWindow_(std::move(openMainWindow)) {
    // Where the platform draws the item itself, it draws our symbols.
    statusItem_.setSymbolDrawing([](platform::StatusSymbol symbol, const QColor& color, int side) {
        return glyphPixmap(glyphOf(symbol), color, QSize(side, side));
    });
    connect(env_.sessionMonitor.get(), &SessionMonitor::statusChanged, this, [this] {
        updateLabel();
        rebuildMenu();
    });
    connect(env_.permissions.get(), &PermissionsService::axTrustedChanged, this,
            &MenuBarItem::updateLabel);
    updateLabel();
    rebuildMenu();
}

MenuBarItem::~MenuBarItem() = default;

void MenuBarItem::show() {
    statusItem_.show();
}

void MenuBarItem::updateLabel() {
    label_ = menuBarLabel(env_.permissions->axTrusted(), env_.sessionMonitor->status());
    statusItem_.setLabel(statusLabel(label_), menuBarToolTip(label_));
}

void MenuBarItem::rebuildMenu() {
    namespace sm = platform::status_menu;
    std::vector<sm::Entry> entries;
    // Read afresh each time: the desktop's own settings may have changed it meanwhile.
    const std::optional<bool> startAtLogin =
        env_.loginItem ? std::optional(env_.loginItem->isEnabled()) : std::nullopt;
    for (const menu::Entry& entry :
         menuEntries(env_.sessionMonitor->status(), env_.focus.client.displayName, startAtLogin)) {
        entries.push_back(std::visit(
            Overloaded{
                [](const menu::Text& e) -> sm::Entry { return sm::Text{e.text}; },
                [this](const menu::Session& e) -> sm::Entry {
                    return sm::Action{
                        e.text,
                        [this, session = e.session] { focusSession(env_.focus, session); },
                        {},
                        std::nullopt,
                        e.session.minimized ? std::optional(platform::StatusSymbol::minimized)
                                            : std::nullopt};
                },
                [](const menu::Separator&) -> sm::Entry { return sm::Separator{}; },
                [this](const menu::OpenWindow&) -> sm::Entry {
                    return sm::Action{
                        openWindowText, [this] { openToolkitWindow(); }, {}, std::nullopt};
                },
                [this](const menu::StartAtLogin& e) -> sm::Entry {
                    return sm::Action{startAtLoginText,
                                      [this, on = !e.checked] { setStartAtLogin(on); },
                                      {},
                                      e.checked};
                },
                [this](const menu::Quit&) -> sm::Entry {
                    return sm::Action{quitText, env_.quit, quitShortcut(), std::nullopt};
                },
            },
            entry));
    }
    statusItem_.setMenu(std::move(entries));
}

// The menu shows the state the system took, whether or not it took the change.
void MenuBarItem::setStartAtLogin(bool on) {
    env_.loginItem->setEnabled(on);
    rebuildMenu();
}

void MenuBarItem::openToolkitWindow() {
    env_.focus.applications.activateSelfIgnoringOtherApps();
    openMainWindow_();
}

}  // namespace nmt::ui
