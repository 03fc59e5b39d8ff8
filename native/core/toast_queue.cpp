#include "core/toast_queue.h"

#include <algorithm>

namespace notify {

std::optional<models::Reminder> ToastQueue::due(models::Reminder reminder) {
    const bool waiting = std::any_of(waiting_.begin(), waiting_.end(), [&](const auto& r) {
        return r.id == reminder.id;
    });
    const bool on_show = shown_due_ && shown_due_->id == reminder.id;
    if (!waiting && !on_show) {
        waiting_.push_back(std::move(reminder));
    }
    return next();
}

std::optional<models::Reminder> ToastQueue::asked(models::Reminder reminder) {
    if (shown_due_) {
        waiting_.push_front(std::move(*shown_due_));
        shown_due_.reset();
    }
    on_show_ = true;
    return reminder;
}

std::optional<models::Reminder> ToastQueue::left() {
    on_show_ = false;
    shown_due_.reset();
    return next();
}

std::optional<models::Reminder> ToastQueue::hold(bool held) {
    held_ = held;
    return next();
}

std::optional<models::Reminder> ToastQueue::next() {
    if (on_show_ || held_ || waiting_.empty()) {
        return std::nullopt;
    }
    on_show_ = true;
    shown_due_ = std::move(waiting_.front());
    waiting_.pop_front();
    return shown_due_;
}

}  // namespace notify
