# Every external package is wrapped once here as a target the rest of the
# build links by name.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)

if(BLINKER_TESTS)
  find_package(GTest REQUIRED)
endif()
if(BLINKER_BENCH)
  find_package(benchmark REQUIRED)
endif()
