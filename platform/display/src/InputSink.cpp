// The installed input sink. Replacing it waits for a delivery in progress, so a window layer that
// removes its sink while shutting down is never called afterwards.
#include <atomic>
#include <mutex>

#include "DisplayInternal.h"

namespace plat::display {
namespace {

std::recursive_mutex& DeliveryLock() {
    static auto* lock = new std::recursive_mutex;
    return *lock;
}
std::atomic<InputSink*> installed{nullptr};

}  // namespace

void SetInputSink(InputSink* sink) {
    std::lock_guard guard(DeliveryLock());
    installed.store(sink);
}

InputSink* GetInputSink() { return installed.load(); }

namespace detail {

void DeliverInput(const std::function<void(InputSink&)>& fn) {
    std::lock_guard guard(DeliveryLock());
    if (InputSink* sink = installed.load())
        fn(*sink);
}

}  // namespace detail
}  // namespace plat::display
