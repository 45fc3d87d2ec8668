# Third-party libraries, all from Debian packages (see scripts/setup). Their headers are included as
# SYSTEM headers so that our warnings-as-errors apply to our own code only.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(fmt REQUIRED)
find_package(glm REQUIRED)

if(NOT TARGET glm::glm)
    add_library(glm::glm INTERFACE IMPORTED)
    target_include_directories(glm::glm SYSTEM INTERFACE ${GLM_INCLUDE_DIRS})
endif()

pkg_check_modules(MOSQUITO_STB REQUIRED IMPORTED_TARGET stb)
if(NOT TARGET mosquito_stb)
    add_library(mosquito_stb INTERFACE)
    target_link_libraries(mosquito_stb INTERFACE PkgConfig::MOSQUITO_STB)
endif()

# Boost.Stacktrace with the libbacktrace back end prints function, file and line.
if(NOT TARGET mosquito_stacktrace)
    add_library(mosquito_stacktrace INTERFACE)
    target_compile_definitions(mosquito_stacktrace INTERFACE BOOST_STACKTRACE_USE_BACKTRACE)
    target_link_libraries(mosquito_stacktrace INTERFACE boost_stacktrace_backtrace ${CMAKE_DL_LIBS})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        # libbacktrace's header ships with gcc only; the clang build (fuzzing) gets a copy of just
        # that header, since gcc's whole include folder would clash with clang's own.
        execute_process(COMMAND gcc -print-file-name=include/backtrace.h OUTPUT_VARIABLE gcc_backtrace_header
            OUTPUT_STRIP_TRAILING_WHITESPACE)
        file(COPY ${gcc_backtrace_header} DESTINATION ${CMAKE_BINARY_DIR}/gcc-backtrace)
        target_include_directories(mosquito_stacktrace SYSTEM INTERFACE $<BUILD_INTERFACE:${CMAKE_BINARY_DIR}/gcc-backtrace>)
    endif()
endif()

# Audio: OpenAL Soft for the devices (real output and loopback), libsndfile to decode clips.
find_package(OpenAL REQUIRED)
pkg_check_modules(MOSQUITO_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
if(NOT TARGET mosquito_audio_libs)
    add_library(mosquito_audio_libs INTERFACE)
    target_include_directories(mosquito_audio_libs SYSTEM INTERFACE ${OPENAL_INCLUDE_DIR})
    target_link_libraries(mosquito_audio_libs INTERFACE ${OPENAL_LIBRARY} PkgConfig::MOSQUITO_SNDFILE)
endif()

# Bullet physics, only for src/platform/physics. Its pkg-config result takes a prefix of ours: BULLET_*
# clashes with the variables of CMake's own FindBullet.
pkg_check_modules(MOSQUITO_BULLET REQUIRED IMPORTED_TARGET bullet)
if(NOT TARGET mosquito_bullet)
    add_library(mosquito_bullet INTERFACE)
    target_link_libraries(mosquito_bullet INTERFACE PkgConfig::MOSQUITO_BULLET)
endif()

# tweeny is header-only; the tween library uses its easing functions.
find_path(MOSQUITO_TWEENY_INCLUDE_DIR tweeny/tweeny.h REQUIRED)
if(NOT TARGET mosquito_tweeny)
    add_library(mosquito_tweeny INTERFACE)
    target_include_directories(mosquito_tweeny SYSTEM INTERFACE ${MOSQUITO_TWEENY_INCLUDE_DIR})
endif()

# The window host and the GL ES 3 renderer: SDL2 for the window, the context and the input events;
# GL ES and EGL through pkg-config; FreeType rasterises the UI's glyphs.
find_package(SDL2 REQUIRED)
pkg_check_modules(MOSQUITO_GLES REQUIRED IMPORTED_TARGET glesv2 egl)
pkg_check_modules(MOSQUITO_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
if(NOT TARGET mosquito_gles_libs)
    add_library(mosquito_gles_libs INTERFACE)
    target_link_libraries(mosquito_gles_libs INTERFACE PkgConfig::MOSQUITO_GLES)
endif()
if(NOT TARGET mosquito_freetype)
    add_library(mosquito_freetype INTERFACE)
    target_link_libraries(mosquito_freetype INTERFACE PkgConfig::MOSQUITO_FREETYPE)
endif()
if(NOT TARGET mosquito_sdl2)
    add_library(mosquito_sdl2 INTERFACE)
    if(TARGET SDL2::SDL2)
        target_link_libraries(mosquito_sdl2 INTERFACE SDL2::SDL2)
    else()
        target_include_directories(mosquito_sdl2 SYSTEM INTERFACE ${SDL2_INCLUDE_DIRS})
        target_link_libraries(mosquito_sdl2 INTERFACE ${SDL2_LIBRARIES})
    endif()
endif()
