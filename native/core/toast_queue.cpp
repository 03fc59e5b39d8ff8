#include "core/toast_queue.h"

#include <algorithm>

namespace notify {

std::optional<models::Reminder> ToastQueue::due(models::Reminder reminder) {
    const bool waiting = std::any_of(waiting_.begin(), waiting_.end(),
                                     [&](const auto& r) { return r.id == reminder.id; });
    const bool on_show = showing_due_ && showing_->id == reminder.id;
    if (!waiting && !on_show) {
        waiting_.push_back(std::move(reminder));
    }
    return next();
}

std::optional<models::Reminder> ToastQueue::asked(models::Reminder reminder) {
    if (showing_ && showing_due_) {
        waiting_.push_front(std::move(*showing_));
    }
    showing_ = std::move(reminder);
    showing_due_ = false;
    return showing_;
}

std::optional<models::Reminder> ToastQueue::left() {
    showing_.reset();
    showing_due_ = false;
    return next();
}

std::optional<models::Reminder> ToastQueue::hold(bool held) {
    held_ = held;
    return next();
}

std::optional<models::Reminder> ToastQueue::next() {
    if (showing_ || held_ || waiting_.empty()) {
        return std::nullopt;
    }
    showing_ = std::move(waiting_.front());
    showing_due_ = true;
    waiting_.pop_front();
    return showing_;
}

}  // namespace notify
