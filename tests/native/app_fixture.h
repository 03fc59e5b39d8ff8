// A core wired to the recording shell, with its files in a temp dir.
#pragma once

#include "core/handle.h"
#include "fake_shell.h"
#include "temp_dir.h"

struct AppFixture {
    explicit AppFixture(models::Settings settings = models::Settings::make_default())
        : state(std::move(settings)),
          app{shell, state, settings_writer, dir.path() / "config", dir.path() / "data"} {
        shell.config = app.config_home;
        shell.data = app.data_home;
    }

    TempDir dir;
    FakeShell shell;
    AppState state;
    store::Writer settings_writer;
    AppHandle app;
};
