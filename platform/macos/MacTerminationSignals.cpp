#include "platform/macos/MacTerminationSignals.h"

#include <dispatch/dispatch.h>

#include <csignal>
#include <vector>

namespace nmt::platform::macos {
namespace {

constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP};

void onSignal(void* context) {
    const auto* handler = static_cast<std::function<void()>*>(context);
    if (*handler) {
        (*handler)();
    }
}

}  // namespace

struct MacTerminationSignals::Sources {
    std::vector<dispatch_source_t> sources;
};

MacTerminationSignals::MacTerminationSignals()
    : handler_(std::make_shared<std::function<void()>>()), sources_(std::make_unique<Sources>()) {
    for (const int signal : handledSignals) {
        // The source sees the signal only when the default action (ending the process) is off.
        std::signal(signal, SIG_IGN);
        dispatch_source_t source =
            dispatch_source_create(DISPATCH_SOURCE_TYPE_SIGNAL, static_cast<uintptr_t>(signal), 0,
                                   dispatch_get_main_queue());
        dispatch_set_context(source, handler_.get());
        dispatch_source_set_event_handler_f(source, onSignal);
        dispatch_resume(source);
        sources_->sources.push_back(source);
    }
}

MacTerminationSignals::~MacTerminationSignals() {
    for (dispatch_source_t source : sources_->sources) {
        dispatch_source_cancel(source);
        dispatch_release(source);
    }
    for (const int signal : handledSignals) {
        std::signal(signal, SIG_DFL);
    }
}

void MacTerminationSignals::setHandler(std::function<void()> handler) {
    *handler_ = std::move(handler);
}

}  // namespace nmt::platform::macos
