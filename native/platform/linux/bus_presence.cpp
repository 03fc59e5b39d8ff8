#include "platform/linux/bus_presence.h"

#include <cstdint>

namespace platform::bus {

namespace {

// Short enough that a read at every scheduler check stays quick with a hung
// service on the bus; a local service answers in well under a millisecond.
constexpr int kTimeoutMs = 200;
// After a timeout the owner is asked again this many reads later (about five
// minutes at one read every 15 s): it may only have been busy.
constexpr int kReadsBeforeRetry = 20;

// The unique name owning `service`; empty when nobody owns it.
std::string owner_of(GDBusConnection* bus, const char* service) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetNameOwner", g_variant_new("(s)", service), G_VARIANT_TYPE("(s)"),
        G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, nullptr);
    if (reply == nullptr) {
        return {};
    }
    const gchar* owner = nullptr;
    g_variant_get(reply, "(&s)", &owner);
    std::string result = owner;
    g_variant_unref(reply);
    return result;
}

}  // namespace

BusPresence::BusPresence() = default;

BusPresence::~BusPresence() {
    if (session_ != nullptr) {
        g_object_unref(session_);
    }
    if (system_ != nullptr) {
        g_object_unref(system_);
    }
    if (notification_settings_ != nullptr) {
        g_object_unref(notification_settings_);
    }
}

GDBusConnection* BusPresence::session_bus() {
    // The application's shared connection; it is not asked again after a
    // failure, where GIO would try to autolaunch a bus on every read.
    if (session_ == nullptr && !session_failed_) {
        session_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        session_failed_ = session_ == nullptr;
    }
    return session_;
}

GDBusConnection* BusPresence::system_bus() {
    // A connection of its own: the shared one would end the process when the
    // system bus restarts. A missing system bus (a container) fails at once.
    if (system_ != nullptr && g_dbus_connection_is_closed(system_)) {
        g_object_unref(system_);
        system_ = nullptr;
    }
    if (system_ == nullptr) {
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
        if (address != nullptr) {
            system_ = g_dbus_connection_new_for_address_sync(
                address,
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, nullptr);
            g_free(address);
        }
    }
    return system_;
}

// The answer's value, or nullptr when the service is absent, failed before
// for its current owner, or fails now.
GVariant* BusPresence::ask(GDBusConnection* bus, Question& question) {
    if (bus == nullptr) {
        return nullptr;
    }
    const std::string owner = owner_of(bus, question.service);
    if (owner.empty()) {
        return nullptr;
    }
    if (owner == question.failed_owner) {
        if (question.reads_until_retry == 0 || --question.reads_until_retry > 0) {
            return nullptr;
        }
    }
    // The unique name, so the answer comes from the owner just looked up.
    GError* error = nullptr;
    GVariant* reply =
        question.property
            ? g_dbus_connection_call_sync(
                  bus, owner.c_str(), question.path, "org.freedesktop.DBus.Properties", "Get",
                  g_variant_new("(ss)", question.interface, question.member), G_VARIANT_TYPE("(v)"),
                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kTimeoutMs, nullptr, &error)
            : g_dbus_connection_call_sync(
                  bus, owner.c_str(), question.path, question.interface, question.member, nullptr,
                  nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kTimeoutMs, nullptr, &error);
    GVariant* value = nullptr;
    if (reply != nullptr) {
        if (g_variant_n_children(reply) == 1) {
            value = g_variant_get_child_value(reply, 0);
            if (question.property) {
                GVariant* boxed = value;
                value = g_variant_get_variant(boxed);
                g_variant_unref(boxed);
            }
        }
        g_variant_unref(reply);
        if (value != nullptr && !g_variant_is_of_type(value, G_VARIANT_TYPE(question.type))) {
            g_variant_unref(value);
            value = nullptr;
        }
    }
    if (value != nullptr) {
        question.failed_owner.clear();
    } else {
        question.failed_owner = owner;
        question.reads_until_retry =
            g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ? kReadsBeforeRetry : 0;
    }
    g_clear_error(&error);
    return value;
}

bool BusPresence::ask_flag(GDBusConnection* bus, Question& question) {
    GVariant* value = ask(bus, question);
    if (value == nullptr) {
        return false;
    }
    const bool flag = g_variant_get_boolean(value);
    g_variant_unref(value);
    return flag;
}

std::optional<std::chrono::milliseconds> BusPresence::idle(std::chrono::minutes) {
    std::lock_guard lock(mutex_);
    GDBusConnection* bus = session_bus();
    if (GVariant* value = ask(bus, mutter_idle_)) {
        const std::chrono::milliseconds idle(g_variant_get_uint64(value));
        g_variant_unref(value);
        return idle;
    }
    if (GVariant* value = ask(bus, screensaver_idle_)) {
        const std::uint32_t count = g_variant_get_uint32(value);
        g_variant_unref(value);
        // KDE answers with KIdleTime's milliseconds; the others, as the
        // interface documents, with whole seconds.
        const std::string owner = owner_of(bus, screensaver_idle_.service);
        if (!owner.empty() && owner == owner_of(bus, "org.kde.screensaver")) {
            return std::chrono::milliseconds(count);
        }
        return std::chrono::seconds(count);
    }
    return std::nullopt;
}

std::optional<bool> BusPresence::fullscreen() {
    constexpr std::uint32_t kIdleInhibited = 8;
    std::lock_guard lock(mutex_);
    GVariant* value = ask(session_bus(), session_inhibited_);
    if (value == nullptr) {
        return std::nullopt;
    }
    const bool inhibited = (g_variant_get_uint32(value) & kIdleInhibited) != 0;
    g_variant_unref(value);
    return inhibited;
}

bool BusPresence::locked() {
    std::lock_guard lock(mutex_);
    return ask_flag(system_bus(), session_locked_) || ask_flag(session_bus(), screensaver_active_);
}

bool BusPresence::banners_off() {
    if (!settings_looked_up_) {
        settings_looked_up_ = true;
        // g_settings_new aborts the process on a schema that is not installed.
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        GSettingsSchema* schema =
            source == nullptr
                ? nullptr
                : g_settings_schema_source_lookup(source, "org.gnome.desktop.notifications", TRUE);
        if (schema != nullptr) {
            if (g_settings_schema_has_key(schema, "show-banners")) {
                notification_settings_ = g_settings_new_full(schema, nullptr, nullptr);
            }
            g_settings_schema_unref(schema);
        }
    }
    return notification_settings_ != nullptr &&
           !g_settings_get_boolean(notification_settings_, "show-banners");
}

bool BusPresence::do_not_disturb() {
    std::lock_guard lock(mutex_);
    return banners_off() || ask_flag(session_bus(), notifications_inhibited_);
}

}  // namespace platform::bus
