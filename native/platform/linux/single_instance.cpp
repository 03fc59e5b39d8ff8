#include "platform/linux/single_instance.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <list>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// A message is one line: a lower-case word, optionally a space and a number
// ("activate", "pause 30"); what the words mean is the application's.
constexpr std::size_t kMaxMessage = 32;
constexpr std::string_view kAck = "ok\n";
constexpr auto kHandOverTime = std::chrono::seconds(3);
constexpr auto kRetryPause = std::chrono::milliseconds(50);
constexpr std::size_t kMaxClients = 8;
constexpr guint kClientTimeoutMs = 2000;
constexpr guint kAcceptPauseMs = 1000;

class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

bool peer_is_same_user(int fd) {
    ucred cred{};
    socklen_t size = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && size == sizeof cred &&
           cred.uid == geteuid();
}

std::optional<sockaddr_un> socket_address(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    if (text.size() >= sizeof address.sun_path) {
        return std::nullopt;
    }
    text.copy(address.sun_path, text.size());
    return address;
}

// Creates <runtime_dir>/<app_id> if needed and opens its lock file. The
// directory must be a real directory of this user; it is made private.
Fd open_lock_file(const std::filesystem::path& runtime_dir, const std::filesystem::path& dir) {
    ::mkdir(runtime_dir.c_str(), 0700);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    Fd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!dir_fd || ::fstat(dir_fd.get(), &info) != 0 || info.st_uid != geteuid()) {
        return {};
    }
    if ((info.st_mode & 077) != 0 && ::fchmod(dir_fd.get(), 0700) != 0) {
        return {};
    }
    return Fd(::openat(dir_fd.get(), "lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
}

Fd bind_listener(const sockaddr_un& address) {
    ::unlink(address.sun_path);  // left behind by a holder that died
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd || ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd.get(), 16) != 0) {
        return {};
    }
    return fd;
}

enum class HandOver { done, retry };

// Tells the holder of the slot about this launch. `done` once the message is
// delivered and acknowledged, or delivered and the holder is too busy to
// answer before the deadline; `retry` when it cannot be reached or closed the
// connection unanswered.
bool well_formed(std::string_view message) {
    const std::size_t space = message.find(' ');
    const std::string_view word = message.substr(0, space);
    const std::string_view number =
        space == std::string_view::npos ? std::string_view{} : message.substr(space + 1);
    const auto only = [](std::string_view text, char from, char to) {
        return std::all_of(text.begin(), text.end(), [=](char c) { return c >= from && c <= to; });
    };
    return !word.empty() && word.size() <= 16 && only(word, 'a', 'z') &&
           (space == std::string_view::npos ||
            (!number.empty() && number.size() <= 5 && only(number, '0', '9')));
}

HandOver hand_over(const sockaddr_un& address, std::string_view message,
                   Clock::time_point deadline) {
    const std::string line = std::string(message) + "\n";
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd ||
        ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !peer_is_same_user(fd.get())) {
        return HandOver::retry;
    }
    if (::send(fd.get(), line.data(), line.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(line.size())) {
        return HandOver::retry;
    }
    char reply[8];
    std::size_t received = 0;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return HandOver::done;
        }
        pollfd entry{fd.get(), POLLIN, 0};
        int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            return HandOver::retry;
        }
        if (ready <= 0) {
            continue;
        }
        ssize_t n = ::recv(fd.get(), reply + received, sizeof reply - received, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            return HandOver::retry;
        }
        received += static_cast<std::size_t>(n);
        std::string_view text(reply, received);
        if (text == kAck) {
            return HandOver::done;
        }
        if (text.size() >= kAck.size() || !kAck.starts_with(text)) {
            return HandOver::retry;
        }
    }
}

}  // namespace

struct SingleInstance::Impl {
    struct Client {
        Impl* owner = nullptr;
        Fd fd;
        guint io_source = 0;
        guint timeout_source = 0;
        std::string received;
    };

    std::filesystem::path socket_path;
    Fd lock;      // held while this process owns the slot
    Fd listener;  // empty when later launches cannot reach us
    guint accept_source = 0;
    std::function<void(std::string_view)> on_message;
    std::list<Client> clients;

    ~Impl() {
        for (auto& client : clients) {
            g_source_remove(client.io_source);
            g_source_remove(client.timeout_source);
        }
        if (accept_source != 0) {
            g_source_remove(accept_source);
        }
        if (listener) {
            ::unlink(socket_path.c_str());
        }
    }

    void watch_listener() {
        accept_source = g_unix_fd_add(listener.get(), G_IO_IN, &Impl::on_accept, this);
    }

    static gboolean on_accept(gint, GIOCondition, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        // Level-triggered: whatever is left after this batch wakes us again,
        // so a flood of connections never keeps the loop here.
        for (int i = 0; i < 32; ++i) {
            Fd fd(::accept4(self->listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (!fd) {
                if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED) {
                    return G_SOURCE_CONTINUE;
                }
                // Out of descriptors or memory: the pending connection would
                // wake us at once again, so stop accepting for a moment.
                self->accept_source = g_timeout_add(kAcceptPauseMs, &Impl::resume_accept, self);
                return G_SOURCE_REMOVE;
            }
            if (!peer_is_same_user(fd.get())) {
                continue;
            }
            // A launch sends at once; the longest-waiting connection is the
            // likeliest to be idle, so it makes room.
            if (self->clients.size() == kMaxClients) {
                self->forget(&self->clients.front(), 0);
            }
            self->add_client(std::move(fd));
        }
        return G_SOURCE_CONTINUE;
    }

    static gboolean resume_accept(gpointer data) {
        static_cast<Impl*>(data)->watch_listener();
        return G_SOURCE_REMOVE;
    }

    void add_client(Fd fd) {
        auto& client = clients.emplace_back();
        client.owner = this;
        client.io_source =
            g_unix_fd_add(fd.get(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                          &Impl::on_client_ready, &client);
        client.timeout_source = g_timeout_add(kClientTimeoutMs, &Impl::on_client_timeout, &client);
        client.fd = std::move(fd);
    }

    // Closes the client. Its sources other than the one now dispatching are
    // removed here; that one ends by returning G_SOURCE_REMOVE.
    void forget(Client* client, guint dispatching) {
        for (guint source : {client->io_source, client->timeout_source}) {
            if (source != dispatching) {
                g_source_remove(source);
            }
        }
        clients.remove_if([client](const Client& c) { return &c == client; });
    }

    static gboolean on_client_timeout(gpointer data) {
        auto* client = static_cast<Client*>(data);
        client->owner->forget(client, client->timeout_source);
        return G_SOURCE_REMOVE;
    }

    static gboolean on_client_ready(gint fd, GIOCondition, gpointer data) {
        auto* client = static_cast<Client*>(data);
        Impl* self = client->owner;
        char buffer[64];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            return G_SOURCE_CONTINUE;
        }
        if (n > 0) {
            client->received.append(buffer, static_cast<std::size_t>(n));
            if (client->received.find('\n') == std::string::npos &&
                client->received.size() <= kMaxMessage) {
                return G_SOURCE_CONTINUE;
            }
        }
        const std::string& received = client->received;
        const bool complete =
            received.size() <= kMaxMessage + 1 && received.ends_with('\n') &&
            well_formed(std::string_view(received).substr(0, received.size() - 1));
        const std::string message = complete ? received.substr(0, received.size() - 1) : "";
        if (complete) {
            ::send(fd, kAck.data(), kAck.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        self->forget(client, client->io_source);
        if (complete && self->on_message) {
            self->on_message(message);
        }
        return G_SOURCE_REMOVE;
    }
};

SingleInstance::SingleInstance(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SingleInstance::~SingleInstance() = default;

std::unique_ptr<SingleInstance> SingleInstance::acquire(const std::filesystem::path& runtime_dir,
                                                        std::string_view app_id, Role& role,
                                                        std::string_view message) {
    role = Role::primary;
    auto impl = std::make_unique<Impl>();
    auto primary = [&] {
        return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(impl)));
    };
    if (!runtime_dir.is_absolute() || app_id.empty()) {
        return primary();
    }
    const auto dir = runtime_dir / app_id;
    const auto address = socket_address(dir / "socket");
    Fd lock = open_lock_file(runtime_dir, dir);
    if (!address || !lock) {
        return primary();
    }
    const auto deadline = Clock::now() + kHandOverTime;
    for (;;) {
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
            impl->socket_path = address->sun_path;
            impl->lock = std::move(lock);
            impl->listener = bind_listener(*address);
            return primary();
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return primary();
        }
        if (hand_over(*address, message, deadline) == HandOver::done) {
            role = Role::handed_over;
            return nullptr;
        }
        if (Clock::now() >= deadline) {
            return primary();
        }
        std::this_thread::sleep_for(kRetryPause);
    }
}

void SingleInstance::listen(std::function<void(std::string_view message)> on_message) {
    if (!impl_->listener || impl_->accept_source != 0) {
        return;
    }
    impl_->on_message = std::move(on_message);
    impl_->watch_listener();
}

bool SingleInstance::reachable() const {
    return static_cast<bool>(impl_->listener);
}

}  // namespace platform
