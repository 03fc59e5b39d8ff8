# Desktop presence against a real X server and session bus (label "display",
# run inside tests/run-in-session.sh), with stand-in services and a
# full-screen window written in Python (Debian's python3 with PyGObject).
add_executable(presence_tests presence_test.cpp)
target_link_libraries(presence_tests PRIVATE blinker_gtk blinker_platform_x11 GTest::gtest_main)
target_compile_definitions(presence_tests PRIVATE
  BLINKER_PRESENCE_SERVICES="${CMAKE_CURRENT_SOURCE_DIR}/presence_services.py"
  BLINKER_FULLSCREEN_WINDOW="${CMAKE_CURRENT_SOURCE_DIR}/fullscreen_window.py")
blinker_own_target(presence_tests)
# GSettings in memory: the test turns GNOME's banners off without a dconf
# service on the private bus.
gtest_discover_tests(presence_tests DISCOVERY_TIMEOUT 30
  PROPERTIES LABELS display TIMEOUT 120 ENVIRONMENT "GSETTINGS_BACKEND=memory")

target_sources(platform_tests PRIVATE covers_most_of_test.cpp)
