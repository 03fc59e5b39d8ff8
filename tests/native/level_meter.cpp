// A level meter, as volume controls show one: a record stream with peak
// detection on the source named by its argument. Prints "ready" once the
// stream runs, then meters until it is killed.
#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: level_meter SOURCE\n");
        return 2;
    }
    const std::string source = argv[1];
    pa_mainloop* loop = pa_mainloop_new();
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "level_meter");
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return 1;
    }
    pa_stream* stream = nullptr;
    bool ready = false;
    for (;;) {
        if (pa_mainloop_iterate(loop, 1, nullptr) < 0) {
            return 1;
        }
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
            return 1;
        }
        if (state == PA_CONTEXT_READY && stream == nullptr) {
            const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 25, 1};
            stream = pa_stream_new(context, "Peak detect", &spec, nullptr);
            const pa_buffer_attr attr{
                static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1), sizeof(float)};
            pa_stream_connect_record(
                stream, source.c_str(), &attr,
                static_cast<pa_stream_flags_t>(PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY));
            pa_stream_set_read_callback(
                stream,
                [](pa_stream* s, size_t, void*) {
                    const void* data = nullptr;
                    size_t size = 0;
                    while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &data, &size) == 0) {
                        pa_stream_drop(s);
                    }
                },
                nullptr);
        }
        if (stream != nullptr && !ready && pa_stream_get_state(stream) == PA_STREAM_READY) {
            ready = true;
            std::printf("ready\n");
            std::fflush(stdout);
        }
        if (stream != nullptr && pa_stream_get_state(stream) == PA_STREAM_FAILED) {
            return 1;
        }
    }
}
