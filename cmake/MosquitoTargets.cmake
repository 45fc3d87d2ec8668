# Warnings for our own code; third-party headers come in as SYSTEM and are not affected.
set(MOSQUITO_WARNINGS
    -Wall -Wextra -Wpedantic -Wconversion -Wdouble-promotion -Wnon-virtual-dtor
    -Woverloaded-virtual -Wold-style-cast -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough
    -Wmissing-declarations -Wextra-semi)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND MOSQUITO_WARNINGS -Wshadow=local
        # g++ 12 reports these from inside the standard headers at -O3 (known false positives of its
        # string and copy inlining); they stay warnings rather than errors.
        -Wno-error=stringop-overflow -Wno-error=restrict -Wno-error=array-bounds)
else()
    # clang (the fuzz build): its name for the same shadowing check.
    list(APPEND MOSQUITO_WARNINGS -Wshadow-uncaptured-local)
endif()

# MOSQUITO_SANITIZE: OFF; ON or "address" (AddressSanitizer and UBSan); "thread" (ThreadSanitizer).
# MOSQUITO_FUZZ: the libFuzzer targets under fuzz/ (clang only); every target is instrumented for
# them, with AddressSanitizer and UBSan.
set(MOSQUITO_SANITIZE_FLAGS)
if(MOSQUITO_SANITIZE STREQUAL "thread")
    set(MOSQUITO_SANITIZE_FLAGS -fsanitize=thread)
elseif(MOSQUITO_SANITIZE STREQUAL "address" OR MOSQUITO_SANITIZE)
    set(MOSQUITO_SANITIZE_FLAGS -fsanitize=address,undefined)
endif()

# Options every target of ours gets: the warnings as errors, the sanitizers when asked, and sibling
# calls optimised even in unoptimised builds so that chains of nested frame routines that finish
# without suspending do not grow the stack.
function(mosquito_configure_target target)
    target_compile_options(${target} PRIVATE ${MOSQUITO_WARNINGS} -foptimize-sibling-calls)
    # The gcc build is the warning gate; clang (fuzzing, and Emscripten's for the browser) reports
    # warnings without failing on them.
    if(NOT MOSQUITO_FUZZ AND NOT EMSCRIPTEN)
        set_target_properties(${target} PROPERTIES COMPILE_WARNING_AS_ERROR ON)
    endif()
    target_compile_features(${target} PUBLIC cxx_std_20)
    if(MOSQUITO_SANITIZE_FLAGS)
        target_compile_options(${target} PRIVATE ${MOSQUITO_SANITIZE_FLAGS} -fno-omit-frame-pointer)
        if(NOT MOSQUITO_SANITIZE STREQUAL "thread")
            target_compile_options(${target} PRIVATE -fno-sanitize-recover=undefined)
        endif()
        target_link_options(${target} PUBLIC ${MOSQUITO_SANITIZE_FLAGS})
    endif()
    if(MOSQUITO_FUZZ)
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined
            -fno-omit-frame-pointer)
        target_link_options(${target} PUBLIC -fsanitize=address,undefined)
    endif()
endfunction()

# A file Name.web.cpp is the browser build's version of Name.cpp beside it (the same header, another
# implementation of one platform service): the web build compiles it in place of Name.cpp, the
# desktop build leaves it out.
function(mosquito_select_platform_sources list_name)
    set(selected ${${list_name}})
    list(FILTER selected EXCLUDE REGEX "\\.web\\.cpp$")
    if(EMSCRIPTEN)
        foreach(source ${${list_name}})
            if(source MATCHES "^(.*)\\.web\\.cpp$")
                list(REMOVE_ITEM selected "${CMAKE_MATCH_1}.cpp")
                list(APPEND selected ${source})
            endif()
        endforeach()
    endif()
    set(${list_name} ${selected} PARENT_SCOPE)
endfunction()

# mosquito_library(<name> [DIR <folder>] [EXCLUDE_DIRS <sub>...] [PUBLIC_DEPS ...] [PRIVATE_DEPS ...]): the
# static library of src/<folder> (the name by default), every .cpp below it except those under the
# EXCLUDE_DIRS subfolders (libraries of their own), with the alias mosquito::<name>. Headers are
# included as "<folder>/File.h" relative to src/.
function(mosquito_library name)
    cmake_parse_arguments(ARG "" "DIR" "EXCLUDE_DIRS;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
    if(NOT ARG_DIR)
        set(ARG_DIR ${name})
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${MOSQUITO_ROOT}/src/${ARG_DIR}/*.cpp)
    foreach(excluded ${ARG_EXCLUDE_DIRS})
        list(FILTER sources EXCLUDE REGEX "^${MOSQUITO_ROOT}/src/${ARG_DIR}/${excluded}/")
    endforeach()
    mosquito_select_platform_sources(sources)
    set(target mosquito_${name})
    if(NOT sources)
        # A subsystem whose first file is not written yet: an empty library keeps the graph whole.
        set(sources ${MOSQUITO_ROOT}/cmake/Empty.cpp)
    endif()
    add_library(${target} STATIC ${sources})
    add_library(mosquito::${name} ALIAS ${target})
    # Installed, the headers keep their folders under include/mosquito and the target is
    # mosquito::<name> there too (cmake/MosquitoPackage.cmake).
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${MOSQUITO_ROOT}/src>
        $<INSTALL_INTERFACE:include/mosquito>)
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
    set_property(GLOBAL APPEND PROPERTY MOSQUITO_PACKAGE_LIBRARIES ${target})
    target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    mosquito_configure_target(${target})
endfunction()
