// Native hot paths that grow with the user's data: the settings document,
// the scheduler's pass and the theme container.
#include <benchmark/benchmark.h>

#include "core/crypto.h"
#include "core/models.h"
#include "core/scheduler.h"
#include "core/state.h"

namespace {

models::Settings settings_with(std::int64_t reminders) {
    models::Settings s;
    for (std::int64_t i = 0; i < reminders; ++i) {
        models::Reminder r = models::Reminder::make_new();
        r.kind = i % 2 == 0 ? "interval" : "daily";
        r.times = {"08:00", "12:30", "21:00"};
        r.extra["posX"] = 0.5;
        r.extra["msgAlign"] = "mc";
        s.reminders.push_back(std::move(r));
    }
    return s;
}

void BM_SettingsParse(benchmark::State& state) {
    const std::string text = models::settings_to_file_text(settings_with(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(models::parse_settings(text));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_SettingsParse)->Arg(1)->Arg(50)->Arg(500);

void BM_SettingsWrite(benchmark::State& state) {
    const models::Settings settings = settings_with(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(models::settings_to_file_text(settings));
    }
}
BENCHMARK(BM_SettingsWrite)->Arg(1)->Arg(50)->Arg(500);

void BM_Tick(benchmark::State& state) {
    AppState app(settings_with(state.range(0)));
    // 10:00 local on a weekday: interval reminders are inside their window.
    scheduler::LocalTime now = scheduler::local_time_at(1'800'000'000);
    now.seconds_of_day = 10 * 3600;
    std::int64_t fired = 0;
    const scheduler::ToastSink sink = [&fired](const models::Reminder&) { ++fired; };
    for (auto _ : state) {
        now.unix_seconds += 15;
        scheduler::tick(app, now, sink);
    }
    benchmark::DoNotOptimize(fired);
}
BENCHMARK(BM_Tick)->Arg(1)->Arg(50)->Arg(500);

std::string document_of(std::int64_t bytes) {
    std::string text = R"({"_blinker":"theme","v":1,"homeBgData":"data:image/png;base64,)";
    text.resize(static_cast<std::size_t>(bytes) - 2, 'A');
    return text + "\"}";
}

void BM_ThemeSeal(benchmark::State& state) {
    const std::string text = document_of(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(crypto::theme_encrypt(text));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ThemeSeal)->Arg(10 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

void BM_ThemeOpen(benchmark::State& state) {
    const std::vector<std::uint8_t> sealed = crypto::theme_encrypt(document_of(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(crypto::theme_decrypt(sealed));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ThemeOpen)->Arg(10 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
