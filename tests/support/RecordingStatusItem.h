#pragma once

// A status item that keeps what it was last given, and lets a test choose a menu entry by its text.

#include "platform/StatusItem.h"

#include <vector>

namespace nmt::testing {

class RecordingStatusItem final : public platform::StatusItemPort {
public:
    struct Row {
        QString text;
        bool enabled;
        bool separator;
        bool operator==(const Row&) const = default;
    };

    platform::StatusLabel label;
    QString toolTip;
    std::vector<platform::status_menu::Entry> entries;
    bool shown = false;
    bool available = true;

    void setLabel(const platform::StatusLabel& l, const QString& t) override {
        label = l;
        toolTip = t;
    }
    void setMenu(std::vector<platform::status_menu::Entry> e) override { entries = std::move(e); }
    void show() override { shown = true; }
    bool isAvailable() const override { return available; }
    void setSymbolDrawing(platform::SymbolDrawing d) override { drawing = std::move(d); }
    platform::SymbolDrawing drawing;

    std::vector<Row> rows() const {
        std::vector<Row> result;
        for (const auto& entry : entries) {
            if (auto* text = std::get_if<platform::status_menu::Text>(&entry)) {
                result.push_back({text->text, false, false});
            } else if (auto* action = std::get_if<platform::status_menu::Action>(&entry)) {
                result.push_back({action->text, true, false});
            } else {
                result.push_back({QString(), true, true});
            }
        }
        return result;
    }
    const platform::status_menu::Action* action(const QString& text) const {
        for (const auto& entry : entries) {
            if (auto* a = std::get_if<platform::status_menu::Action>(&entry);
                a && a->text == text) {
                return a;
            }
        }
        return nullptr;
    }
    // Copies the action first: choosing it may replace the menu.
    void choose(const QString& text) const {
        if (const auto* a = action(text)) {
            auto triggered = a->triggered;
            triggered();
        }
    }
};

}  // namespace nmt::testing
