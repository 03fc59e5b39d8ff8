#include "platform/gtk/main_loop.h"

#include <algorithm>

namespace platform::gtk {

MainLoop::MainLoop() : loop_(g_main_loop_new(nullptr, FALSE)) {}

MainLoop::~MainLoop() {
    close_queue();
    g_main_loop_unref(loop_);
}

void MainLoop::close_queue() {
    std::lock_guard lock(posts_->mutex);
    posts_->open = false;
}

bool MainLoop::post(std::function<void()> task) {
    struct Posted {
        std::shared_ptr<PostQueue> queue;
        std::function<void()> task;
    };
    std::lock_guard lock(posts_->mutex);
    if (!posts_->open) {
        return false;
    }
    // Idle sources of one priority run in the order they were added.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto* posted = static_cast<Posted*>(data);
            bool open;
            {
                std::lock_guard queue_lock(posted->queue->mutex);
                open = posted->queue->open;
            }
            if (open) {
                posted->task();
            }
            return G_SOURCE_REMOVE;
        },
        new Posted{posts_, std::move(task)},
        [](gpointer data) { delete static_cast<Posted*>(data); });
    return true;
}

void MainLoop::post_after(std::chrono::milliseconds delay, std::function<void()> task) {
    main_thread_.check();
    g_timeout_add_full(
        G_PRIORITY_DEFAULT,
        static_cast<guint>(std::max<std::chrono::milliseconds::rep>(delay.count(), 0)),
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void MainLoop::set_exit_filter(std::function<bool()> allow) {
    exit_filter_ = std::move(allow);
}

void MainLoop::request_exit(int status) {
    if (exit_filter_ && !exit_filter_()) {
        return;
    }
    exit_status_ = status;
    exiting_ = true;
    g_main_loop_quit(loop_);
}

int MainLoop::run(const std::function<bool()>& on_start) {
    struct Start {
        const std::function<bool()>& on_start;
        GMainLoop* loop;
        bool ran = false;
        bool started = true;
    } start{on_start, loop_};
    const guint source = g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer data) -> gboolean {
            auto* s = static_cast<Start*>(data);
            s->ran = true;
            if (!s->on_start()) {
                s->started = false;
                g_main_loop_quit(s->loop);
            }
            return G_SOURCE_REMOVE;
        },
        &start, nullptr);
    if (!exiting_) {
        g_main_loop_run(loop_);
    }
    if (!start.ran) {
        g_source_remove(source);
    }
    close_queue();
    return start.started ? exit_status_ : 1;
}

}  // namespace platform::gtk
