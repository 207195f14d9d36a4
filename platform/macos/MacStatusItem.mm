#include "platform/macos/MacStatusItem.h"

#include "platform/macos/KeyEquivalent.h"
#include "platform/macos/NSStrings.h"

#import <AppKit/AppKit.h>
#import <AppKit/NSMenuItem.h>

#include <functional>
#include <utility>
#include <vector>

// The target of one menu action: menu items hold their target weakly, so the status item keeps
// these alive for as long as their menu.
@interface NMTMenuAction : NSObject {
    std::function<void()> _triggered;
}
- (instancetype)initWithAction:(std::function<void()>)triggered;
- (void)perform:(id)sender;
@end

@implementation NMTMenuAction
- (instancetype)initWithAction:(std::function<void()>)triggered {
    if ((self = [super init])) {
        _triggered = std::move(triggered);
    }
    return self;
}
- (void)perform:(id)sender {
    (void)sender;
    if (_triggered) {
        // A copy: the action may replace the menu, and this target with it.
        auto triggered = _triggered;
        triggered();
    }
}
@end

namespace nmt::platform::macos {

static_assert(modifier_flag::shift == NSEventModifierFlagShift);
static_assert(modifier_flag::control == NSEventModifierFlagControl);
static_assert(modifier_flag::option == NSEventModifierFlagOption);
static_assert(modifier_flag::command == NSEventModifierFlagCommand);

struct MacStatusItem::Objects {
    NSStatusItem* item = nil;
    NSMenu* menu = nil;
    std::vector<NMTMenuAction*> actions;
};

namespace {

NSString* symbolName(StatusSymbol symbol) {
    switch (symbol) {
        case StatusSymbol::warning:
            return toNSString(QStringLiteral("exclamationmark.triangle.fill"));
        case StatusSymbol::window:
            return toNSString(QStringLiteral("macwindow"));
        case StatusSymbol::minimized:
            return toNSString(QStringLiteral("minus.rectangle"));
    }
    return toNSString(QStringLiteral("macwindow"));
}

}  // namespace

MacStatusItem::MacStatusItem() : objects_(std::make_unique<Objects>()) {
    objects_->item =
        [[NSStatusBar systemStatusBar] statusItemWithLength:NSVariableStatusItemLength];
    objects_->item.visible = NO;
    objects_->menu = [[NSMenu alloc] initWithTitle:toNSString(QString())];
    // Inert entries stay disabled and actions enabled, whatever their targets answer.
    objects_->menu.autoenablesItems = NO;
    objects_->item.menu = objects_->menu;
}

MacStatusItem::~MacStatusItem() {
    [[NSStatusBar systemStatusBar] removeStatusItem:objects_->item];
}

void MacStatusItem::setLabel(const StatusLabel& label, const QString& toolTip) {
    NSStatusBarButton* button = objects_->item.button;
    if (!button) {
        return;
    }
    if (const auto* symbol = std::get_if<StatusSymbol>(&label)) {
        button.image = [NSImage imageWithSystemSymbolName:symbolName(*symbol)
                                 accessibilityDescription:toNSString(toolTip)];
        button.title = toNSString(QString());
        button.imagePosition = NSImageOnly;
    } else {
        button.image = nil;
        button.title = toNSString(std::get<QString>(label));
        button.imagePosition = NSNoImage;
    }
    button.toolTip = toolTip.isEmpty() ? nil : toNSString(toolTip);
}

void MacStatusItem::setMenu(std::vector<status_menu::Entry> entries) {
    NSMenu* menu = objects_->menu;
    [menu removeAllItems];
    std::vector<NMTMenuAction*> actions;
    for (auto& entry : entries) {
        if (auto* text = std::get_if<status_menu::Text>(&entry)) {
            NSMenuItem* item = [[NSMenuItem alloc] initWithTitle:toNSString(text->text)
                                                          action:nil
                                                   keyEquivalent:toNSString(QString())];
            item.enabled = NO;
            [menu addItem:item];
        } else if (auto* action = std::get_if<status_menu::Action>(&entry)) {
            const KeyEquivalent key = keyEquivalent(action->shortcut);
            NMTMenuAction* target =
                [[NMTMenuAction alloc] initWithAction:std::move(action->triggered)];
            NSMenuItem* item = [[NSMenuItem alloc] initWithTitle:toNSString(action->text)
                                                          action:@selector(perform:)
                                                   keyEquivalent:toNSString(key.key)];
            item.keyEquivalentModifierMask = static_cast<NSEventModifierFlags>(key.modifiers);
            item.target = target;
            item.enabled = YES;
            if (action->checked) {
                item.state = *action->checked ? NSControlStateValueOn : NSControlStateValueOff;
            }
            if (action->marker) {
                item.image = [NSImage imageWithSystemSymbolName:symbolName(*action->marker)
                                       accessibilityDescription:nil];
            }
            actions.push_back(target);
            [menu addItem:item];
        } else {
            [menu addItem:[NSMenuItem separatorItem]];
        }
    }
    // The old targets go only now: an action that rebuilt the menu is still running on its own.
    objects_->actions = std::move(actions);
}

void MacStatusItem::show() {
    objects_->item.visible = YES;
}

bool MacStatusItem::isAvailable() const {
    return true;  // every macOS session has a menu bar
}

}  // namespace nmt::platform::macos
