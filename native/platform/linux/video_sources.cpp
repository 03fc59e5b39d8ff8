#include "platform/linux/video_sources.h"

#include <pipewire/pipewire.h>

#include <list>
#include <mutex>
#include <string_view>

#include "identity/identity.h"

namespace platform {

bool video_source_in_use(const VideoNode& node) {
    // "Video/Source/Virtual" too: a virtual camera is a camera to the program using it.
    const std::string_view media_class = node.media_class;
    return node.running &&
           (media_class == "Video/Source" || media_class.starts_with("Video/Source/"));
}

namespace {

// One bound node: its listener and what its info event said.
struct BoundNode {
    pw_proxy* proxy = nullptr;
    spa_hook listener{};
    VideoNode node;
};

// The process's PipeWire context and the loop it runs on, made at the first
// ask and kept: a context starts a data-loop thread, and PipeWire 0.3 can
// leave that thread waiting for ever when the context is destroyed just
// after it was made (the stop request can land between the thread's start
// and its first wait). Kept, it costs one thread asleep and no connection.
struct Client {
    pw_loop* loop = nullptr;
    pw_context* context = nullptr;
};

// Made once; nullptr fields when PipeWire's library could not make them.
const Client& client() {
    static const Client made = [] {
        pw_init(nullptr, nullptr);
        Client c;
        c.loop = pw_loop_new(nullptr);
        if (c.loop != nullptr) {
            c.context = pw_context_new(
                c.loop, pw_properties_new(PW_KEY_APP_NAME, identity::kPackageName, nullptr), 0);
        }
        return c;
    }();
    return made;
}

// One ask, from connection to disconnection, on the client's loop, which no
// thread runs between asks.
class Ask {
  public:
    explicit Ask(const Client& client) : loop_(client.loop) {
        if (client.context == nullptr) {
            return;
        }
        core_ = pw_context_connect(client.context, nullptr, 0);
        if (core_ == nullptr) {
            return;
        }
        pw_core_add_listener(core_, &core_listener_, &kCoreEvents, this);
        registry_ = pw_core_get_registry(core_, PW_VERSION_REGISTRY, 0);
        if (registry_ != nullptr) {
            pw_registry_add_listener(registry_, &registry_listener_, &kRegistryEvents, this);
        }
    }

    ~Ask() {
        for (BoundNode& bound : nodes_) {
            spa_hook_remove(&bound.listener);
            pw_proxy_destroy(bound.proxy);
        }
        if (registry_ != nullptr) {
            spa_hook_remove(&registry_listener_);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
        }
        if (core_ != nullptr) {
            spa_hook_remove(&core_listener_);
            pw_core_disconnect(core_);
        }
    }
    Ask(const Ask&) = delete;
    Ask& operator=(const Ask&) = delete;

    std::optional<std::vector<VideoNode>> nodes(std::chrono::steady_clock::time_point deadline) {
        if (registry_ == nullptr) {
            return std::nullopt;
        }
        // The first round trip brings every global (and binds the video
        // nodes); the second, the info of each bound node.
        for (int round = 0; round < 2; ++round) {
            synced_ = false;
            pending_ = pw_core_sync(core_, PW_ID_CORE, 0);
            if (pending_ < 0 || !run_until_done(deadline)) {
                return std::nullopt;
            }
        }
        std::vector<VideoNode> nodes;
        for (const BoundNode& bound : nodes_) {
            nodes.push_back(bound.node);
        }
        return nodes;
    }

  private:
    bool run_until_done(std::chrono::steady_clock::time_point deadline) {
        pw_loop_enter(loop_);
        while (!synced_ && !failed_) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || pw_loop_iterate(loop_, static_cast<int>(left.count())) < 0) {
                failed_ = true;
            }
        }
        pw_loop_leave(loop_);
        return !failed_;
    }

    static void on_done(void* data, uint32_t id, int seq) {
        auto* ask = static_cast<Ask*>(data);
        ask->synced_ = ask->synced_ || (id == PW_ID_CORE && seq == ask->pending_);
    }

    // An error of the core is the connection's (the daemon went away); one
    // of a node leaves that node out.
    static void on_error(void* data, uint32_t id, int, int, const char*) {
        if (id == PW_ID_CORE) {
            static_cast<Ask*>(data)->failed_ = true;
        }
    }

    static void on_global(void* data, uint32_t id, uint32_t, const char* type, uint32_t,
                          const spa_dict* props) {
        auto* ask = static_cast<Ask*>(data);
        const char* media_class =
            props != nullptr ? spa_dict_lookup(props, PW_KEY_MEDIA_CLASS) : nullptr;
        if (std::string_view(type) != PW_TYPE_INTERFACE_Node || media_class == nullptr ||
            !std::string_view(media_class).starts_with("Video/")) {
            return;
        }
        auto* proxy = static_cast<pw_proxy*>(
            pw_registry_bind(ask->registry_, id, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, 0));
        if (proxy == nullptr) {
            return;
        }
        BoundNode& bound = ask->nodes_.emplace_back();
        bound.proxy = proxy;
        bound.node.media_class = media_class;
        pw_proxy_add_object_listener(proxy, &bound.listener, &kNodeEvents, &bound.node);
    }

    static void on_node_info(void* data, const pw_node_info* info) {
        static_cast<VideoNode*>(data)->running = info->state == PW_NODE_STATE_RUNNING;
    }

    // Every event not named here is left out (null).
    static constexpr pw_core_events kCoreEvents = [] {
        pw_core_events events{};
        events.version = PW_VERSION_CORE_EVENTS;
        events.done = on_done;
        events.error = on_error;
        return events;
    }();
    static constexpr pw_registry_events kRegistryEvents = [] {
        pw_registry_events events{};
        events.version = PW_VERSION_REGISTRY_EVENTS;
        events.global = on_global;
        return events;
    }();
    static constexpr pw_node_events kNodeEvents = [] {
        pw_node_events events{};
        events.version = PW_VERSION_NODE_EVENTS;
        events.info = on_node_info;
        return events;
    }();

    pw_loop* loop_;
    pw_core* core_ = nullptr;
    pw_registry* registry_ = nullptr;
    spa_hook core_listener_{};
    spa_hook registry_listener_{};
    std::list<BoundNode> nodes_;  // a list: each listener keeps its node's address
    int pending_ = 0;             // the round trip waited for
    bool synced_ = false;
    bool failed_ = false;
};

}  // namespace

std::optional<std::vector<VideoNode>> pipewire_video_nodes(std::chrono::milliseconds timeout) {
    // One ask at a time: they share the client's loop.
    static std::mutex asking;
    std::lock_guard lock(asking);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Ask ask(client());
    return ask.nodes(deadline);
}

}  // namespace platform
