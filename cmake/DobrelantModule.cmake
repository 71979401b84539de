# Modules are static, position-independent libraries, one per folder of a layer. Tests link the
# modules they need; the shared library libdobrelant takes all of them whole.

set_property(GLOBAL PROPERTY DOBRELANT_MODULES "")

function(dobrelant_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(DOBRELANT_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A test program's own sources: the warnings, then DOBRELANT_TEST_PROGRAM_OPTIONS. The sanitizer
# build optimises the library lightly, for its pixel loops, but not the test bodies, which compile
# twice as slowly when optimised and run no faster.
function(dobrelant_test_program target)
  dobrelant_warnings(${target})
  target_compile_options(${target} PRIVATE ${DOBRELANT_TEST_PROGRAM_OPTIONS})
endfunction()

# dobrelant_module(NAME [SOURCES ...] [DEPS ...] [PRIVATE_DEPS ...])
# Without SOURCES, every .cpp and .c file of the calling folder (not its subfolders) is taken.
function(dobrelant_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  if(NOT ARG_SOURCES)
    set(ARG_SOURCES ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)  # a module of headers only
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/generated>)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  # Hidden by default: libdobrelant exports only what the public headers declare.
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  dobrelant_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY DOBRELANT_MODULES ${name})
  add_dependencies(${name} dobrelant_layering)
endfunction()

# Adds every folder below `root` that has a CMakeLists.txt (RECURSE: at any depth, else only the
# direct children), so a new module, test or tool folder needs no edit of the lists above it.
function(dobrelant_add_subfolders root)
  cmake_parse_arguments(ARG "RECURSE" "" "" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${root}/*/CMakeLists.txt)
  else()
    file(GLOB lists CONFIGURE_DEPENDS ${root}/*/CMakeLists.txt)
  endif()
  list(SORT lists)
  foreach(list_file IN LISTS lists)
    get_filename_component(dir ${list_file} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()

function(dobrelant_add_layer layer)
  dobrelant_add_subfolders(${PROJECT_SOURCE_DIR}/${layer} RECURSE)
endfunction()

# dobrelant_test(NAME SOURCES ... [DEPS ...] [LABELS label] [COST seconds])
# One label: the test discovery passes a list of labels on as separate words, so the second is lost.
# COST, a test's rough run time, makes CTest start the long ones first, so that on a machine of few
# cores they do not run alone at the end.
# With DOBRELANT_TEST_WHOLE_PROGRAMS each program is one CTest test: a process start costs up to a
# fifth of a second (under the sanitizers), which over some 800 cases is a third of the run.
function(dobrelant_test name)
  cmake_parse_arguments(ARG "" "COST" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT ARG_COST)
    set(ARG_COST 0)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} dobrelant_test_support GTest::gtest GTest::gmock)
  dobrelant_test_program(${name})
  if(DOBRELANT_TEST_WHOLE_PROGRAMS)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" COST ${ARG_COST})
  else()
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES LABELS "${ARG_LABELS}" COST ${ARG_COST}
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# The layering rule is checked on every build: a lower layer must never include a higher one.
add_custom_target(dobrelant_layering ALL
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake
  COMMENT "Checking that no layer includes a layer above it"
  VERBATIM)
