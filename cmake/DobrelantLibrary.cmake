# libdobrelant: every module, whole, in one shared library, with an install rule and a package config.
get_property(modules GLOBAL PROPERTY DOBRELANT_MODULES)

add_library(dobrelant SHARED ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
add_library(Dobrelant::dobrelant ALIAS dobrelant)
# The modules' objects go in whole; linking the modules as well only brings their own dependencies,
# since no archive member is pulled for a symbol the objects already define.
foreach(module IN LISTS modules)
  target_sources(dobrelant PRIVATE $<TARGET_OBJECTS:${module}>)
endforeach()
target_link_libraries(dobrelant PRIVATE ${modules})
set_target_properties(dobrelant PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
# The build tree lays the library out as an installation does, with links to the build's runtime
# beside it and to the build's bundle where the installed bundle would be: the library finds both
# by its own place alone, and the demo and other hosts of the build tree need nothing more.
set(build_libdir ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR})
set_target_properties(dobrelant PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${build_libdir})
file(MAKE_DIRECTORY ${build_libdir} ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_DATADIR})
if(EXISTS ${DOBRELANT_ONNXRUNTIME_LIBRARY})
  file(CREATE_LINK ${DOBRELANT_ONNXRUNTIME_LIBRARY} ${build_libdir}/libonnxruntime.so.1 SYMBOLIC)
endif()
file(CREATE_LINK ${PROJECT_BINARY_DIR}/resources ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_DATADIR}/dobrelant SYMBOLIC)
# Hosts include <dobrelant/...> and need C++20 for the C++ headers; the build tree also serves the
# project's own layout, for the in-tree hosts that include sources by their paths.
include(DobrelantPublicHeaders)
add_dependencies(dobrelant dobrelant_public_headers)
target_compile_features(dobrelant INTERFACE cxx_std_20)
target_include_directories(dobrelant INTERFACE
  $<BUILD_INTERFACE:${DOBRELANT_PUBLIC_INCLUDE_DIR}>
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
  $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/generated>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

include(CMakePackageConfigHelpers)
install(TARGETS dobrelant EXPORT DobrelantTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${DOBRELANT_PUBLIC_INCLUDE_DIR}/dobrelant DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The bundle as the build gathered it (committed resources and the assets the tools made), without
# the build system's own files in that folder.
install(DIRECTORY ${PROJECT_BINARY_DIR}/resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/dobrelant
  PATTERN CMakeFiles EXCLUDE
  PATTERN Makefile EXCLUDE
  PATTERN cmake_install.cmake EXCLUDE
  PATTERN CTestTestfile.cmake EXCLUDE)
# The pkg-config file names the prefix it is installed into, which only the install itself knows
# (`cmake --install --prefix`), as a plain path: hosts put its libdir into their rpath. A prefix
# moved afterwards is found with `pkg-config --define-prefix`. The prefix is filled in last.
set(DOBRELANT_PC_PREFIX "@DOBRELANT_INSTALLED_PREFIX@")
configure_file(${PROJECT_SOURCE_DIR}/cmake/dobrelant.pc.in ${PROJECT_BINARY_DIR}/dobrelant.pc.in @ONLY)
install(CODE "
  set(DOBRELANT_INSTALLED_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  include(${PROJECT_SOURCE_DIR}/cmake/PlainPrefix.cmake)
  configure_file(${PROJECT_BINARY_DIR}/dobrelant.pc.in ${PROJECT_BINARY_DIR}/installed/dobrelant.pc @ONLY)")
install(FILES ${PROJECT_BINARY_DIR}/installed/dobrelant.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
install(EXPORT DobrelantTargets NAMESPACE Dobrelant:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Dobrelant)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/DobrelantConfig.cmake.in
  ${PROJECT_BINARY_DIR}/DobrelantConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Dobrelant)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/DobrelantConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/DobrelantConfig.cmake ${PROJECT_BINARY_DIR}/DobrelantConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Dobrelant)
