# Tests of the platform layer: the packed web UI (no display) and the GTK
# backend (needs a display and a session bus: label "display").
blinker_pack_assets(blinker_test_assets ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/assets fixture_assets)

add_executable(platform_tests assets_test.cpp app_urls_test.cpp bridge_test.cpp
                              view_host_protocol_test.cpp remote_shell_test.cpp
                              main_thread_test.cpp overlay_anchoring_test.cpp)
target_link_libraries(platform_tests PRIVATE blinker_test_assets blinker_web_ui blinker_gtk blinker_bridge
                                             blinker_app_urls blinker_wayland_overlay GTest::gtest_main)
target_compile_definitions(platform_tests PRIVATE
  BLINKER_ASSET_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures/assets")
blinker_own_target(platform_tests)
gtest_discover_tests(platform_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)

blinker_pack_assets(blinker_shell_test_pages ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/shell_pages
                    shell_test_pages)
add_executable(gtk_shell_tests gtk_shell_test.cpp)
target_link_libraries(gtk_shell_tests PRIVATE blinker_gtk_windows blinker_shell_test_pages
                                              nlohmann_json::nlohmann_json GTest::gtest)
blinker_own_target(gtk_shell_tests)
gtest_discover_tests(gtk_shell_tests DISCOVERY_TIMEOUT 30
  PROPERTIES LABELS display TIMEOUT 120
             ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;GSETTINGS_BACKEND=memory")

# In a call: a real PulseAudio server per test, its recorders and a level meter.
add_executable(level_meter level_meter.cpp)
target_link_libraries(level_meter PRIVATE PkgConfig::libpulse)
blinker_own_target(level_meter)
target_sources(platform_tests PRIVATE call_presence_test.cpp)
target_compile_definitions(platform_tests PRIVATE BLINKER_LEVEL_METER="$<TARGET_FILE:level_meter>")
add_dependencies(platform_tests level_meter)

# A pointer for the headless compositor's seat, which has none: the Wayland
# end-to-end tests drag with it.
add_library(virtual_pointer_protocol STATIC)
blinker_wayland_protocol(virtual_pointer_protocol
  ${CMAKE_CURRENT_SOURCE_DIR}/protocols/wlr-virtual-pointer-unstable-v1.xml)
target_include_directories(virtual_pointer_protocol PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/protocols)
target_link_libraries(virtual_pointer_protocol PUBLIC PkgConfig::wayland_client)
add_executable(virtual_pointer virtual_pointer.cpp)
target_link_libraries(virtual_pointer PRIVATE virtual_pointer_protocol)
blinker_own_target(virtual_pointer)
