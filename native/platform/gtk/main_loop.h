// The main thread's event loop, as both processes run it: tasks posted from
// any thread, timed tasks, and exit requests that a filter may refuse.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/main_thread.h"

namespace platform::gtk {

class MainLoop {
  public:
    MainLoop();
    ~MainLoop();
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    // As Desktop::post and Desktop::post_after.
    bool post(std::function<void()> task);
    void post_after(std::chrono::milliseconds delay, std::function<void()> task);

    // `allow` is asked at every request_exit; returning false refuses it.
    void set_exit_filter(std::function<bool()> allow);
    void request_exit(int status);

    // Runs `on_start` first (returning false ends the loop with status 1),
    // then until an exit request is let through. Returns the exit status.
    // Tasks posted afterwards are dropped.
    int run(const std::function<bool()>& on_start);

  private:
    struct PostQueue {
        std::mutex mutex;
        bool open = true;
    };

    void close_queue();

    const MainThread main_thread_{};
    std::shared_ptr<PostQueue> posts_ = std::make_shared<PostQueue>();
    GMainLoop* loop_;
    std::function<bool()> exit_filter_;
    bool exiting_ = false;
    int exit_status_ = 0;
};

}  // namespace platform::gtk
