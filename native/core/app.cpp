#include "core/app.h"

#include "core/commands.h"
#include "core/notify.h"
#include "core/scheduler.h"
#include "core/store.h"
#include "core/themes.h"
#include "core/tray.h"

namespace app {

bool setup(platform::Shell& shell, Running& running,
           const std::function<void(AppHandle&)>& start_scheduler) {
    const std::filesystem::path config_home = shell.config_home();
    store::remove_leftovers(config_home);
    themes::remove_image_leftovers(shell.data_home());
    models::Settings settings = store::load(config_home);
    const std::string language = settings.language;
    commands::apply_autostart(shell, settings.autostart);

    running.state = std::make_unique<AppState>(std::move(settings));
    running.handle = std::make_unique<AppHandle>(
        AppHandle{shell, *running.state, config_home, shell.data_home()});
    AppHandle& app = *running.handle;
    AppState& state = *running.state;
    shell.set_exit_filter([&state] { return state.quitting.load(); });
    shell.set_command_handler(
        [&app](const std::string& name, const std::string& args,
               std::shared_ptr<platform::Reply> reply) { commands::dispatch(app, name, args, reply); });

    running.tray = tray::build(app, language);
    if (!running.tray) {
        return false;
    }
    start_scheduler(app);
    return true;
}

void start_scheduler(AppHandle& app) {
    scheduler::start(app.state, [&app](const models::Reminder& reminder) {
        notify::show_notification(app, reminder);
    });
}

}  // namespace app
