#include "platform/viewhost/channel.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace platform::viewhost {

Channel::Channel(int fd, MessageHandler on_message, ClosedHandler on_closed)
    : fd_(fd), on_message_(std::move(on_message)), on_closed_(std::move(on_closed)) {
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    read_source_ = g_unix_fd_add(fd_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                 on_readable, this);
}

Channel::~Channel() {
    if (read_source_ != 0) {
        g_source_remove(read_source_);
    }
    if (write_source_ != 0) {
        g_source_remove(write_source_);
    }
    if (fd_ >= 0) {
        close(fd_);
    }
}

void Channel::send(const nlohmann::json& message) {
    if (fd_ < 0) {
        return;
    }
    outgoing_ +=
        encode_frame(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    flush();
}

void Channel::flush() {
    while (!outgoing_.empty()) {
        // MSG_NOSIGNAL: a dead peer is an error here, not a SIGPIPE.
        const ssize_t n = ::send(fd_, outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL);
        if (n > 0) {
            outgoing_.erase(0, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (write_source_ == 0) {
                write_source_ = g_unix_fd_add(fd_, G_IO_OUT, on_writable, this);
            }
            return;
        } else {
            // The read side reports the end once the peer's bytes are read.
            outgoing_.clear();
            return;
        }
    }
}

gboolean Channel::on_writable(gint, GIOCondition, gpointer data) {
    auto* self = static_cast<Channel*>(data);
    self->write_source_ = 0;
    self->flush();
    return G_SOURCE_REMOVE;
}

gboolean Channel::on_readable(gint, GIOCondition, gpointer data) {
    auto* self = static_cast<Channel*>(data);
    char buffer[65536];
    const ssize_t n = recv(self->fd_, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
        return G_SOURCE_CONTINUE;
    }
    if (n <= 0) {
        self->reader_.finish();
        self->read_source_ = 0;
        self->shut(self->reader_.error());
        return G_SOURCE_REMOVE;
    }
    self->reader_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    while (auto message = self->reader_.next()) {
        self->on_message_(*message);
    }
    if (!self->reader_.error().empty()) {
        self->read_source_ = 0;
        self->shut(self->reader_.error());
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

void Channel::shut(const std::string& reason) {
    if (read_source_ != 0) {
        g_source_remove(read_source_);
        read_source_ = 0;
    }
    if (write_source_ != 0) {
        g_source_remove(write_source_);
        write_source_ = 0;
    }
    close(fd_);
    fd_ = -1;
    outgoing_.clear();
    on_closed_(reason);
}

}  // namespace platform::viewhost
