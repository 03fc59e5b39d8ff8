#include "core/settings_writer.h"

#include "core/store.h"

namespace store {

Writer::Writer() : thread_([this] { serve(); }) {}

Writer::~Writer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void Writer::save(std::filesystem::path config_base, models::Settings settings, Done done) {
    {
        std::lock_guard lock(mutex_);
        if (!queued_) {
            queued_.emplace();
        }
        queued_->config_base = std::move(config_base);
        queued_->settings = std::move(settings);
        queued_->waiting.push_back(std::move(done));
    }
    changed_.notify_all();
}

void Writer::flush() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !queued_ && !writing_; });
}

void Writer::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return queued_ || stopping_; });
        if (!queued_) {
            return;
        }
        Job job = std::move(*queued_);
        queued_.reset();
        writing_ = true;
        lock.unlock();
        const std::error_code unsaved = store::save(job.config_base, job.settings);
        for (const Done& done : job.waiting) {
            if (done) {
                done(unsaved);
            }
        }
        lock.lock();
        writing_ = false;
        changed_.notify_all();
    }
}

}  // namespace store
