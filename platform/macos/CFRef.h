#pragma once

// An owning reference to a Core Foundation object: released when the wrapper goes. Objects that
// come from a Create or Copy function are adopted; objects borrowed from a container are retained.

#include <CoreFoundation/CoreFoundation.h>

#include <utility>

namespace nmt::platform::macos {

template <class T>
class CFRef {
public:
    CFRef() = default;
    static CFRef adopt(T ref) { return CFRef(ref); }
    static CFRef retain(T ref) {
        if (ref) {
            CFRetain(ref);
        }
        return CFRef(ref);
    }

    CFRef(CFRef&& other) noexcept : ref_(std::exchange(other.ref_, nullptr)) {}
    CFRef& operator=(CFRef&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.ref_, nullptr));
        }
        return *this;
    }
    CFRef(const CFRef&) = delete;
    CFRef& operator=(const CFRef&) = delete;
    ~CFRef() { reset(); }

    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }
    // For out-parameters of Copy functions; releases what was held.
    T* out() {
        reset();
        return &ref_;
    }

private:
    explicit CFRef(T ref) : ref_(ref) {}
    void reset(T ref = nullptr) {
        if (ref_) {
            CFRelease(ref_);
        }
        ref_ = ref;
    }

    T ref_ = nullptr;
};

}  // namespace nmt::platform::macos
