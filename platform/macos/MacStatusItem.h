#pragma once

// The status item as an NSStatusItem of variable length: its button shows the label as text, or
// as a system symbol, and clicking it opens the menu. Qt's tray icon cannot show text on macOS.
// Main thread only.

#include "platform/StatusItem.h"

#include <memory>

namespace nmt::platform::macos {

class MacStatusItem final : public StatusItemPort {
public:
    MacStatusItem();
    ~MacStatusItem() override;

    void setLabel(const StatusLabel& label, const QString& toolTip) override;
    void setMenu(std::vector<status_menu::Entry> entries) override;
    void show() override;
    bool isAvailable() const override;

    struct Objects;

private:
    std::unique_ptr<Objects> objects_;
};

}  // namespace nmt::platform::macos
