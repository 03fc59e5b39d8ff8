// Writes the settings file off the main thread. A burst of saves (a slider
// being dragged saves at every step) becomes one write of the newest document.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "core/models.h"

namespace store {

class Writer {
  public:
    // Receives why the document was not written; empty when it was.
    using Done = std::function<void(std::error_code unsaved)>;

    Writer();
    // Writes what is still queued, then ends the writer thread.
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Queues `settings` to be saved under `config_base` (as store::save).
    // A document queued earlier and not yet being written is dropped for
    // this one; its `done` receives this write's outcome. `done` runs on the
    // writer thread. Thread-safe.
    void save(std::filesystem::path config_base, models::Settings settings, Done done);

    // Returns once everything queued before the call has been written or
    // refused. Thread-safe.
    void flush();

  private:
    struct Job {
        std::filesystem::path config_base;
        models::Settings settings;
        std::vector<Done> waiting;
    };

    void serve();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Job> queued_;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace store
