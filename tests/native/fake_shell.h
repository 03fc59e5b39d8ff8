// A platform backend for tests: records what the core asks of the desktop,
// runs posted tasks only when the test says so, and answers dialogs from a
// script.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/shell.h"

class FakeShell;

class FakeWindow : public platform::Window {
  public:
    FakeWindow(FakeShell& shell, platform::WindowOptions options)
        : shell_(shell), options_(std::move(options)) {}

    const std::string& label() const override { return options_.label; }
    void show() override { record("show"); }
    void hide() override { record("hide"); }
    void close() override;
    void focus() override { record("focus"); }
    void unminimize() override { record("unminimize"); }
    void set_size(double width, double height) override {
        record("size " + number(width) + "x" + number(height));
    }
    void set_position(double x, double y) override {
        record("position " + number(x) + "," + number(y));
    }
    void set_monitor(std::optional<platform::Rect> frame) override {
        record(frame ? "monitor " + number(frame->x) + "," + number(frame->y) + " " +
                           number(frame->width) + "x" + number(frame->height)
                     : "monitor of the compositor's choice");
    }
    void set_title(const std::string& title) override { record("title " + title); }
    void set_always_on_top(bool on_top) override { record(on_top ? "on-top" : "not-on-top"); }

    const platform::WindowOptions& options() const { return options_; }
    // What the desktop does once the window's page has drawn it.
    void come_on_screen() const {
        if (options_.on_screen) {
            options_.on_screen();
        }
    }

  private:
    static std::string number(double v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') {
            s.pop_back();
        }
        return s;
    }
    void record(const std::string& op);

    FakeShell& shell_;
    platform::WindowOptions options_;
};

class FakeTray : public platform::Tray {
  public:
    explicit FakeTray(platform::TrayOptions tray_options)
        : options(std::move(tray_options)), tooltip(options.tooltip) {}
    void set_label(const std::string& item_id, const std::string& label) override {
        labels[item_id] = label;
    }
    void set_visible(const std::string& item_id, bool visible) override {
        if (visible) {
            hidden.erase(item_id);
        } else {
            hidden.insert(item_id);
        }
    }
    void set_tooltip(const std::string& text) override { tooltip = text; }
    void set_title(const std::string& text) override { title = text; }
    void set_paused(bool now_paused) override { paused = now_paused; }

    std::string label(const std::string& id) const {
        auto it = labels.find(id);
        if (it != labels.end()) {
            return it->second;
        }
        const auto [item, parent] = find(id);
        return item != nullptr ? item->label : "";
    }
    bool visible(const std::string& id) const { return !hidden.contains(id); }

    // Clicks an item as a person can: a shown item without children, in a
    // shown submenu. Returns whether the click reached on_menu.
    bool click(const std::string& id) const {
        const auto [item, parent] = find(id);
        if (item == nullptr || !item->children.empty() || !visible(id) ||
            (parent != nullptr && !visible(parent->id)) || !options.on_menu) {
            return false;
        }
        options.on_menu(id);
        return true;
    }

    platform::TrayOptions options;
    std::map<std::string, std::string> labels;
    std::set<std::string> hidden;
    std::string tooltip;
    std::string title = options.tooltip;
    bool paused = false;

  private:
    // The item with `id` and the item whose submenu holds it, if any.
    std::pair<const platform::TrayItem*, const platform::TrayItem*> find(
        const std::string& id) const {
        for (const auto& item : options.items) {
            if (item.id == id) {
                return {&item, nullptr};
            }
            for (const auto& child : item.children) {
                if (child.id == id) {
                    return {&child, &item};
                }
            }
        }
        return {nullptr, nullptr};
    }
};

// Records the answer of one command; answers may come from another thread.
class RecordingReply : public platform::Reply {
  public:
    RecordingReply() = default;
    RecordingReply(const RecordingReply& other) {
        std::lock_guard lock(other.mutex_);
        answers = other.answers;
        result = other.result;
        error = other.error;
    }

    void resolve(std::string json) override {
        settle([&] { result = std::move(json); });
    }
    void reject(std::string message) override {
        settle([&] { error = std::move(message); });
    }
    bool resolved() const { return answers == 1 && error.empty(); }

    // Waits for the first answer; false when none came within a minute (a
    // guard only: a loaded machine may take seconds for a large file).
    bool wait() {
        std::unique_lock lock(mutex_);
        return answered_.wait_for(lock, std::chrono::seconds(60), [this] { return answers > 0; });
    }

    int answers = 0;
    std::string result;
    std::string error;

  private:
    template <typename Record>
    void settle(Record record) {
        {
            std::lock_guard lock(mutex_);
            ++answers;
            record();
        }
        answered_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable answered_;
};

class FakeShell : public platform::Shell {
  public:
    platform::Window* create_window(const platform::WindowOptions& options) override {
        log.push_back(options.label + ": create");
        if (fail_window_creation) {
            return nullptr;
        }
        windows.push_back(std::make_unique<FakeWindow>(*this, options));
        return windows.back().get();
    }

    platform::Window* find_window(std::string_view label) override {
        for (auto& w : windows) {
            if (w->label() == label) {
                return w.get();
            }
        }
        return nullptr;
    }

    FakeWindow* window(std::string_view label) {
        return static_cast<FakeWindow*>(find_window(label));
    }

    std::vector<platform::Monitor> monitors() override { return monitor_list; }
    std::optional<platform::Point> working_point() override { return working; }
    void set_monitors_changed(std::function<void()> changed) override {
        on_monitors_changed = std::move(changed);
    }

    bool post(std::function<void()> task) override {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(task));
        return true;
    }

    // Runs queued main-thread tasks, including those they queue.
    int run_posted() {
        int count = 0;
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(mutex_);
                if (posted_.empty()) {
                    return count;
                }
                task = std::move(posted_.front());
                posted_.pop_front();
            }
            task();
            ++count;
        }
    }

    // Tasks posted with a delay wait until the test lets their time pass.
    void post_after(std::chrono::milliseconds delay, std::function<void()> task) override {
        delayed_.emplace(delay, std::move(task));
    }
    // Runs the delayed tasks queued so far, in the order they fall due; those
    // they queue wait for the next call.
    int run_delayed() {
        auto due = std::move(delayed_);
        delayed_.clear();
        for (auto& [delay, task] : due) {
            task();
        }
        return static_cast<int>(due.size());
    }

    std::size_t posted_count() {
        std::lock_guard lock(mutex_);
        return posted_.size();
    }

    void emit(const std::string& event, const std::string& json_payload) override {
        log.push_back("emit " + event);
        events.emplace_back(event, json_payload);
    }

    void set_command_handler(platform::CommandHandler handler) override {
        command_handler = std::move(handler);
    }

    std::unique_ptr<platform::Tray> create_tray(platform::TrayOptions options) override {
        if (fail_tray) {
            return nullptr;
        }
        auto made = std::make_unique<FakeTray>(std::move(options));
        tray = made.get();
        return made;
    }

    void open_file(const std::string& title, std::optional<platform::FileFilter> filter,
                   platform::PathCallback done) override {
        dialogs.push_back({"open", std::move(filter), "", title});
        answer(std::move(done));
    }
    void save_file(const std::string& title, std::optional<platform::FileFilter> filter,
                   const std::string& proposed_name, platform::PathCallback done) override {
        dialogs.push_back({"save", std::move(filter), proposed_name, title});
        answer(std::move(done));
    }
    void message(const std::string& text) override { messages.push_back(text); }
    void ask_yes_no(const std::string& text, std::function<void(bool)> done) override {
        messages.push_back(text);
        done(yes_no_answer);
    }

    bool set_login_item(bool enabled, const std::vector<std::string>& arguments) override {
        login_item_calls.push_back(enabled);
        login_item_arguments = arguments;
        return login_item_works;
    }

    std::filesystem::path config_home() override { return config; }
    std::filesystem::path data_home() override { return data; }

    platform::Presence presence(std::chrono::minutes) override {
        std::lock_guard lock(mutex_);
        return presence_answer;
    }
    // Sets what presence() answers, from any thread.
    void set_presence(platform::Presence answer) {
        std::lock_guard lock(mutex_);
        presence_answer = answer;
    }

    void set_exit_filter(std::function<bool()> allow) override { exit_filter = std::move(allow); }
    void request_exit(int status) override {
        exit_requests.push_back(status);
        if (exit_filter && exit_filter()) {
            exited_with = status;
        }
    }

    struct Dialog {
        std::string kind;
        std::optional<platform::FileFilter> filter;
        std::string proposed_name;
        std::string title;
    };

    std::vector<std::string> log;  // "<label>: <op>" and "emit <event>", in order
    std::vector<std::unique_ptr<FakeWindow>> windows;
    std::vector<std::pair<std::string, std::string>> events;
    std::vector<platform::Monitor> monitor_list = {
        {.frame = {0, 0, 1920, 1080}, .work = {0, 0, 1920, 1040}, .scale = 1.0, .primary = true}};
    std::optional<platform::Point> working;  // what working_point() answers
    std::function<void()> on_monitors_changed;
    platform::CommandHandler command_handler;
    FakeTray* tray = nullptr;
    std::vector<Dialog> dialogs;
    std::deque<std::optional<std::filesystem::path>> dialog_answers;  // next answers, in order
    bool yes_no_answer = false;
    std::vector<std::string> messages;
    std::vector<bool> login_item_calls;
    std::vector<std::string> login_item_arguments;  // of the last call
    bool login_item_works = true;
    std::filesystem::path config;
    std::filesystem::path data;
    std::function<bool()> exit_filter;
    std::vector<int> exit_requests;
    std::optional<int> exited_with;
    bool fail_window_creation = false;
    bool fail_tray = false;
    // What presence() answers. Guarded by the shell's mutex: write it directly
    // only while no other thread reads presence(), else through set_presence.
    platform::Presence presence_answer;

  private:
    void answer(platform::PathCallback done) {
        std::optional<std::filesystem::path> path;
        if (!dialog_answers.empty()) {
            path = dialog_answers.front();
            dialog_answers.pop_front();
        }
        done(path);
    }

    std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
    std::multimap<std::chrono::milliseconds, std::function<void()>> delayed_;
};

inline void FakeWindow::record(const std::string& op) {
    shell_.log.push_back(label() + ": " + op);
}

inline void FakeWindow::close() {
    record("close");
    auto& all = shell_.windows;
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (it->get() == this) {
            all.erase(it);
            return;
        }
    }
}
