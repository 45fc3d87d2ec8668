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
endif()

# Audio: OpenAL Soft for the devices (real output and loopback), libsndfile to decode clips.
find_package(OpenAL REQUIRED)
pkg_check_modules(MOSQUITO_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
if(NOT TARGET mosquito_audio_libs)
    add_library(mosquito_audio_libs INTERFACE)
    target_include_directories(mosquito_audio_libs SYSTEM INTERFACE ${OPENAL_INCLUDE_DIR})
    target_link_libraries(mosquito_audio_libs INTERFACE ${OPENAL_LIBRARY} PkgConfig::MOSQUITO_SNDFILE)
endif()
