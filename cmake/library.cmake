# libmavrok: the engine (the modelled PC, the DOS program's readers and writers, recognition,
# PNG output, the picture maker) and the public API of include/mavrok/, as a shared library
# (libmavrok.so.0) and a static one (libmavrok.a), installed with its headers, mavrok.pc and a
# CMake package (find_package(mavrok): mavrok::mavrok, mavrok::static).
set(mavrok_engine mavrok_platform mavrok_display mavrok_formats mavrok_frontend mavrok_host_common mavrok_host_png
    mavrok_host_scale mavrok_host_decode mavrok_host_recognition mavrok_host_verdict mavrok_host_picture mavrok_host_make
    mavrok_host_library)
set(mavrok_engine_objects)
foreach(library ${mavrok_engine})
  list(APPEND mavrok_engine_objects $<TARGET_OBJECTS:${library}>)
endforeach()

set(mavrok_public_headers ${CMAKE_SOURCE_DIR}/include/mavrok/mavrok.h ${CMAKE_SOURCE_DIR}/include/mavrok/mavrok.hpp)
function(mavrok_library target kind)
  add_library(${target} ${kind} ${mavrok_engine_objects})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME mavrok ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
                                             LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include>
                                                 $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${target} INTERFACE cxx_std_20)
endfunction()

mavrok_library(mavrok_shared SHARED)
set_target_properties(mavrok_shared PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
                                               EXPORT_NAME mavrok)
# Only the API is exported: the C functions and namespace mavrok.
set(mavrok_symbols ${CMAKE_SOURCE_DIR}/cmake/libmavrok.map)
target_link_options(mavrok_shared PRIVATE -Wl,--version-script=${mavrok_symbols} -Wl,--no-undefined -Wl,--gc-sections)
set_target_properties(mavrok_shared PROPERTIES LINK_DEPENDS ${mavrok_symbols})
target_link_libraries(mavrok_shared PRIVATE PkgConfig::DEFLATE PNG::PNG ${GIF_LIBRARY} JPEG::JPEG Threads::Threads)

mavrok_library(mavrok_static STATIC)
set_target_properties(mavrok_static PROPERTIES EXPORT_NAME static)
target_link_libraries(mavrok_static INTERFACE deflate png16 z gif jpeg Threads::Threads)

install(TARGETS mavrok_shared mavrok_static EXPORT mavrokTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${mavrok_public_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/mavrok)
set(mavrok_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/mavrok)
install(EXPORT mavrokTargets NAMESPACE mavrok:: DESTINATION ${mavrok_cmake_dir})
include(CMakePackageConfigHelpers)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/mavrokConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/mavrokConfig.cmake INSTALL_DESTINATION ${mavrok_cmake_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/mavrokConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/mavrokConfig.cmake ${CMAKE_BINARY_DIR}/mavrokConfigVersion.cmake
        DESTINATION ${mavrok_cmake_dir})
# The prefix from where mavrok.pc lies, so that a copy installed with --prefix=DIR finds itself.
file(RELATIVE_PATH mavrok_pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(${CMAKE_SOURCE_DIR}/cmake/mavrok.pc.in ${CMAKE_BINARY_DIR}/mavrok.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/mavrok.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
