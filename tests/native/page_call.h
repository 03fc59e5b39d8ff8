// A page's command call the way it reaches the command table: the page's
// message read by the bridge, then dispatched.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "core/commands.h"
#include "platform/bridge/bridge.h"

// The message a page posts for `invoke(name, args)`; `args` is JSON text.
inline std::string invoke_message(const std::string& name, const std::string& args) {
    return R"({"op":"invoke","name":)" + nlohmann::json(name).dump() + R"(,"args":)" + args + "}";
}

// Runs `invoke(name, args)` as the page's message brings it; a message the
// bridge refuses is rejected with the bridge's text.
inline void dispatch_page_call(AppHandle& app, const std::string& name, const std::string& args,
                               const std::shared_ptr<platform::Reply>& reply) {
    result::Result<platform::bridge::Message> read =
        platform::bridge::parse(invoke_message(name, args));
    if (!read) {
        return reply->reject(read.error());
    }
    commands::dispatch(app, std::get<platform::CommandCall>(*std::move(read)), reply);
}
