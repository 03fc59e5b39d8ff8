# The tray against a real session bus and X server. Tests labelled "display"
# run inside tests/run-in-session.sh (scripts/test.sh does that).
add_executable(gtk_tray_tests gtk_tray_test.cpp)
target_link_libraries(gtk_tray_tests PRIVATE blinker_gtk PkgConfig::x11 GTest::gtest_main)
blinker_own_target(gtk_tray_tests)
gtest_discover_tests(gtk_tray_tests DISCOVERY_TIMEOUT 30
  PROPERTIES LABELS display TIMEOUT 120
             ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/gtk_lsan.supp")
