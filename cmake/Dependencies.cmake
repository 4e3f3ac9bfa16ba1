# Every library comes from Debian's packages (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(fmt REQUIRED)
find_package(TBB REQUIRED)

pkg_check_modules(TESMORA_PC REQUIRED IMPORTED_TARGET
  sqlite3 libzip openssl libcurl libsodium spng libdeflate libturbojpeg pugixml libbrotlienc libbrotlidec libarchive)

add_library(tesmora_deps INTERFACE)
target_link_libraries(tesmora_deps INTERFACE
  PkgConfig::TESMORA_PC nlohmann_json::nlohmann_json fmt::fmt TBB::tbb Threads::Threads)
# stb headers live in /usr/include/stb.
target_include_directories(tesmora_deps INTERFACE /usr/include/stb)

pkg_check_modules(TESMORA_LINUX_PC REQUIRED IMPORTED_TARGET
  gtk+-3.0 webkit2gtk-4.1 x11 xext xrandr xtst xcomposite xres xdamage xkbcommon xkbcommon-x11 x11-xcb atspi-2 gio-2.0)
add_library(tesmora_linux_deps INTERFACE)
target_link_libraries(tesmora_linux_deps INTERFACE PkgConfig::TESMORA_LINUX_PC)

if(TESMORA_BUILD_TESTS)
  find_package(GTest REQUIRED)
  # The image tests inflate PNG data themselves.
  pkg_check_modules(TESMORA_TEST_PC REQUIRED IMPORTED_TARGET zlib)
endif()
if(TESMORA_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
