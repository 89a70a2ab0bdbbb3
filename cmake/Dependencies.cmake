# Third-party libraries, all from Debian packages (scripts/deps.sh installs them).
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
# Image decoders of the engine.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
# Run-time fonts (font_add) are rendered with FreeType.
find_package(Freetype REQUIRED)
find_package(PkgConfig REQUIRED)
# json-c: gamepack reads the game's JSON description with it; the engine
# writes and reads ds maps as JSON.
pkg_check_modules(JSONC REQUIRED IMPORTED_TARGET json-c)
# PCRE (8-bit interface): the script object runtime's regular expressions.
pkg_check_modules(PCRE REQUIRED IMPORTED_TARGET libpcre)
# libzip: zip_unzip; libcurl: the platform's HTTP client (its header only:
# the library is opened when the first transfer starts).
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
# The platform's video back ends (SDL2 window, Mesa EGL off-screen; OSMesa is
# loaded at run time) and libpng for the splash and screenshots.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(OSMESA REQUIRED IMPORTED_TARGET osmesa)
# Xlib: the SDL window's process ends cleanly when its X server goes away.
find_package(X11 REQUIRED)
find_package(PNG REQUIRED)
# Ogg Vorbis decoding: Tremor, the integer decoder, over libogg. No Vorbis
# encoder is ever linked (the build makes Ogg files with oggenc).
pkg_check_modules(TREMOR REQUIRED IMPORTED_TARGET vorbisidec ogg)
# Box2D: the rigid-body simulation under the physics worlds (and the
# collision benchmark's baseline tree).
find_package(box2d REQUIRED)

if(VT_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VT_BUILD_BENCH)
  find_package(benchmark REQUIRED)
  find_package(absl QUIET)
  # The audio mixer benchmark's baseline (bench/audio_mixer.cpp).
  pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
endif()
