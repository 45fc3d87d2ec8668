# The installable package: `cmake --install <build> --prefix <dir>` puts the libraries, their public
# headers (include/mosquito/<folder>/<File>.h), the assets (share/mosquito/assets) and the game in the
# prefix, and `find_package(mosquito CONFIG)` then gives the mosquito::<folder> targets
# (mosquito::platform, mosquito::service, ...). The third-party libraries stay the system's own: the
# package's config file finds them again as this build does.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

get_property(mosquito_package_libraries GLOBAL PROPERTY MOSQUITO_PACKAGE_LIBRARIES)
# The wrappers of the system libraries travel with the libraries that link them.
set(mosquito_package_wrappers mosquito_stb mosquito_stacktrace mosquito_audio_libs mosquito_bullet
    mosquito_tweeny mosquito_gles_libs mosquito_freetype mosquito_sdl2)
foreach(wrapper ${mosquito_package_wrappers})
    string(REPLACE "mosquito_" "system_" exported ${wrapper})
    set_target_properties(${wrapper} PROPERTIES EXPORT_NAME ${exported})
endforeach()

set(mosquito_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/mosquito)
install(TARGETS ${mosquito_package_libraries} ${mosquito_package_wrappers} EXPORT mosquitoTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT mosquitoTargets NAMESPACE mosquito:: DESTINATION ${mosquito_cmake_dir})
install(DIRECTORY ${MOSQUITO_ROOT}/src/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/mosquito
    FILES_MATCHING PATTERN "*.h" PATTERN "app" EXCLUDE)
install(DIRECTORY ${MOSQUITO_ROOT}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/mosquito/assets)
install(TARGETS mosquito RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

configure_package_config_file(${MOSQUITO_ROOT}/cmake/mosquitoConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/mosquitoConfig.cmake INSTALL_DESTINATION ${mosquito_cmake_dir}
    PATH_VARS CMAKE_INSTALL_DATADIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/mosquitoConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/mosquitoConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/mosquitoConfigVersion.cmake
    DESTINATION ${mosquito_cmake_dir})
