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
target_include_directories(dobrelant INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
  $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/generated>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/dobrelant>)

include(CMakePackageConfigHelpers)
install(TARGETS dobrelant EXPORT DobrelantTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
foreach(layer IN LISTS DOBRELANT_LAYERS)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${layer}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/dobrelant/${layer}
    FILES_MATCHING PATTERN "*.h")
endforeach()
install(DIRECTORY ${PROJECT_BINARY_DIR}/generated/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/dobrelant
  OPTIONAL FILES_MATCHING PATTERN "*.h")
# The bundle as the build gathered it (committed resources and the assets the tools made).
install(DIRECTORY ${PROJECT_BINARY_DIR}/resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/dobrelant)
install(EXPORT DobrelantTargets NAMESPACE Dobrelant:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Dobrelant)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/DobrelantConfig.cmake.in
  ${PROJECT_BINARY_DIR}/DobrelantConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Dobrelant)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/DobrelantConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/DobrelantConfig.cmake ${PROJECT_BINARY_DIR}/DobrelantConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Dobrelant)
