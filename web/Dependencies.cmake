# The web build's libraries (Emscripten): the compiled ones from the sources vendored under
# third_party/, the header-only ones from the Debian packages that scripts/setup installs (their
# folders are staged one by one, never /usr/include as a whole, which would shadow Emscripten's own
# C library). Every target carries the name that cmake/Dependencies.cmake gives its desktop
# counterpart, so the libraries under src/ link the same names on both platforms.
set(MOSQUITO_THIRD_PARTY ${MOSQUITO_ROOT}/third_party)
set(MOSQUITO_WEB_HEADERS ${CMAKE_BINARY_DIR}/system-headers)
foreach(folder nlohmann glm fmt tweeny stb boost)
    if(NOT EXISTS /usr/include/${folder})
        message(FATAL_ERROR "/usr/include/${folder} is missing: run scripts/setup")
    endif()
    file(MAKE_DIRECTORY ${MOSQUITO_WEB_HEADERS})
    file(CREATE_LINK /usr/include/${folder} ${MOSQUITO_WEB_HEADERS}/${folder} SYMBOLIC)
endforeach()

# Exceptions are part of the code's error handling (caught at the library boundaries and by the
# frame loop), so they are compiled in everywhere.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# Third-party C and C++ code is compiled with its own warnings off: the gate is for our code.
function(mosquito_web_third_party target)
    target_compile_options(${target} PRIVATE -w -O2)
endfunction()

# No threads in the browser build: the workers' jobs run on the main thread between frames.
add_library(Threads::Threads INTERFACE IMPORTED)

add_library(mosquito_web_headers INTERFACE)
target_include_directories(mosquito_web_headers SYSTEM INTERFACE ${MOSQUITO_WEB_HEADERS})
# Standard headers that Emscripten's C++ library lacks (web/compat): every C++ file sees them. Its
# compiler names the experimental coroutine library that web/compat/coroutine maps in, on every use.
include_directories(SYSTEM ${MOSQUITO_ROOT}/web/compat)
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)
# As on Debian, sqlite3.h is on every file's include path.
include_directories(SYSTEM ${MOSQUITO_THIRD_PARTY}/sqlite3)

add_library(nlohmann_json::nlohmann_json ALIAS mosquito_web_headers)
add_library(glm::glm ALIAS mosquito_web_headers)
add_library(mosquito_tweeny ALIAS mosquito_web_headers)
add_library(mosquito_web_fmt INTERFACE)
target_link_libraries(mosquito_web_fmt INTERFACE mosquito_web_headers)
target_compile_definitions(mosquito_web_fmt INTERFACE FMT_HEADER_ONLY)
add_library(fmt::fmt ALIAS mosquito_web_fmt)

# stb's implementations (images, image writing, Ogg Vorbis decoding) in one C file of ours.
add_library(mosquito_stb STATIC ${MOSQUITO_ROOT}/web/StbImplementation.c)
target_include_directories(mosquito_stb SYSTEM PUBLIC ${MOSQUITO_WEB_HEADERS} ${MOSQUITO_WEB_HEADERS}/stb)
mosquito_web_third_party(mosquito_stb)

# Stack traces come from the browser's own call stack (see src/platform/web).
add_library(mosquito_stacktrace INTERFACE)

# SQLite's amalgamation, without threads. Connections start in exclusive locking mode, so the stores'
# WAL journal (their format) keeps its index in the heap and never asks for shared memory, which the
# browser's file systems do not have; the game is the only process on its data folder there.
add_library(mosquito_sqlite3 STATIC ${MOSQUITO_THIRD_PARTY}/sqlite3/sqlite3.c)
add_library(SQLite::SQLite3 ALIAS mosquito_sqlite3)
target_include_directories(mosquito_sqlite3 SYSTEM PUBLIC ${MOSQUITO_THIRD_PARTY}/sqlite3)
target_compile_definitions(mosquito_sqlite3 PRIVATE SQLITE_THREADSAFE=0 SQLITE_DEFAULT_LOCKING_MODE=1
    SQLITE_OMIT_LOAD_EXTENSION
    SQLITE_DEFAULT_MEMSTATUS=0)
mosquito_web_third_party(mosquito_sqlite3)

# Audio: Emscripten's OpenAL (over Web Audio) and stb_vorbis for the clips.
add_library(mosquito_audio_libs INTERFACE)
target_link_libraries(mosquito_audio_libs INTERFACE mosquito_stb)
target_link_options(mosquito_audio_libs INTERFACE -lopenal)

# Bullet: collision, dynamics, linear math.
file(GLOB_RECURSE bullet_sources CONFIGURE_DEPENDS
    ${MOSQUITO_THIRD_PARTY}/bullet/src/LinearMath/*.cpp
    ${MOSQUITO_THIRD_PARTY}/bullet/src/BulletCollision/*.cpp
    ${MOSQUITO_THIRD_PARTY}/bullet/src/BulletDynamics/*.cpp)
add_library(mosquito_bullet STATIC ${bullet_sources})
target_include_directories(mosquito_bullet SYSTEM PUBLIC ${MOSQUITO_THIRD_PARTY}/bullet/src)
mosquito_web_third_party(mosquito_bullet)

# FreeType: TrueType fonts only, with the smooth rasteriser and the auto-hinter.
set(freetype_dir ${MOSQUITO_THIRD_PARTY}/freetype)
add_library(mosquito_freetype STATIC
    ${freetype_dir}/src/base/ftsystem.c ${freetype_dir}/src/base/ftinit.c ${freetype_dir}/src/base/ftdebug.c
    ${freetype_dir}/src/base/ftbase.c ${freetype_dir}/src/base/ftbitmap.c ${freetype_dir}/src/base/ftglyph.c
    ${freetype_dir}/src/base/ftbbox.c ${freetype_dir}/src/truetype/truetype.c ${freetype_dir}/src/sfnt/sfnt.c
    ${freetype_dir}/src/smooth/smooth.c ${freetype_dir}/src/psnames/psnames.c
    ${freetype_dir}/src/autofit/autofit.c ${freetype_dir}/src/gzip/ftgzip.c)
target_include_directories(mosquito_freetype SYSTEM PUBLIC ${freetype_dir}/include)
target_include_directories(mosquito_freetype PRIVATE ${MOSQUITO_ROOT}/web/freetype)
target_compile_definitions(mosquito_freetype PRIVATE FT2_BUILD_LIBRARY
    "FT_CONFIG_MODULES_H=<mosquito-ftmodule.h>")
mosquito_web_third_party(mosquito_freetype)

# SDL2 over its Emscripten back ends (video, audio, events, timers); no threads.
set(sdl_dir ${MOSQUITO_THIRD_PARTY}/sdl2)
file(GLOB sdl_sources CONFIGURE_DEPENDS
    ${sdl_dir}/src/*.c ${sdl_dir}/src/atomic/*.c ${sdl_dir}/src/audio/*.c ${sdl_dir}/src/audio/emscripten/*.c
    ${sdl_dir}/src/audio/dummy/*.c ${sdl_dir}/src/audio/disk/*.c ${sdl_dir}/src/cpuinfo/*.c ${sdl_dir}/src/dynapi/*.c ${sdl_dir}/src/events/*.c
    ${sdl_dir}/src/file/*.c ${sdl_dir}/src/filesystem/emscripten/*.c ${sdl_dir}/src/haptic/*.c
    ${sdl_dir}/src/haptic/dummy/*.c ${sdl_dir}/src/joystick/*.c ${sdl_dir}/src/joystick/emscripten/*.c
    ${sdl_dir}/src/joystick/virtual/*.c ${sdl_dir}/src/libm/*.c ${sdl_dir}/src/loadso/dlopen/*.c
    ${sdl_dir}/src/locale/*.c ${sdl_dir}/src/locale/emscripten/*.c ${sdl_dir}/src/misc/*.c
    ${sdl_dir}/src/misc/emscripten/*.c ${sdl_dir}/src/power/*.c ${sdl_dir}/src/power/emscripten/*.c
    ${sdl_dir}/src/render/*.c ${sdl_dir}/src/render/software/*.c ${sdl_dir}/src/render/opengles2/*.c
    ${sdl_dir}/src/sensor/*.c ${sdl_dir}/src/sensor/dummy/*.c ${sdl_dir}/src/stdlib/*.c
    ${sdl_dir}/src/thread/*.c ${sdl_dir}/src/thread/generic/*.c ${sdl_dir}/src/timer/*.c
    ${sdl_dir}/src/timer/unix/*.c ${sdl_dir}/src/video/*.c ${sdl_dir}/src/video/emscripten/*.c
    ${sdl_dir}/src/video/dummy/*.c ${sdl_dir}/src/video/yuv2rgb/*.c)
add_library(mosquito_sdl2 STATIC ${sdl_sources})
target_include_directories(mosquito_sdl2 SYSTEM PUBLIC ${MOSQUITO_WEB_HEADERS}/sdl2-include)
target_include_directories(mosquito_sdl2 PRIVATE ${sdl_dir}/include)
mosquito_web_third_party(mosquito_sdl2)
# Our code includes <SDL2/SDL.h>, as on Debian.
file(MAKE_DIRECTORY ${MOSQUITO_WEB_HEADERS}/sdl2-include)
file(CREATE_LINK ${sdl_dir}/include ${MOSQUITO_WEB_HEADERS}/sdl2-include/SDL2 SYMBOLIC)
target_include_directories(mosquito_sdl2 SYSTEM PUBLIC ${sdl_dir}/include)

# GL ES 3 is WebGL 2.
add_library(mosquito_gles_libs INTERFACE)
target_link_options(mosquito_gles_libs INTERFACE -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2)
