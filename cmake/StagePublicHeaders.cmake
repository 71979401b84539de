# Stages the installed headers: the given host-facing headers and every project header they include,
# copied to OUT/<layer>/... with their project includes rewritten to the <dobrelant/...> form, plus
# the umbrella header Dobrelant.h. Fails when a staged header includes a third-party header (hosts
# would need include paths the package does not carry) or does not mark its declarations public, and
# when a header that is not installed marks its declarations public.
# Run as: cmake -DROOT=<source> -DOUT=<build>/include/dobrelant -DHEADERS=a.h;b.h -P StagePublicHeaders.cmake
cmake_policy(VERSION 3.25)

# Standard C headers the C interface may use; C++ standard headers have no ".h" and no folder.
set(allowed_c_headers stddef.h stdint.h stdio.h stdbool.h)

set(staged "")
set(pending ${HEADERS})
while(pending)
  list(POP_FRONT pending header)
  if(header IN_LIST staged)
    continue()
  endif()
  if(NOT EXISTS ${ROOT}/${header})
    message(FATAL_ERROR "public header ${header} does not exist")
  endif()
  list(APPEND staged ${header})
  file(STRINGS ${ROOT}/${header} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      list(APPEND pending ${CMAKE_MATCH_1})
    elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(system ${CMAKE_MATCH_1})
      if(system MATCHES "[/.]" AND NOT system IN_LIST allowed_c_headers)
        message(FATAL_ERROR "${header} is installed but includes <${system}>: hosts would need that "
                            "library's include path; keep it out of the public headers")
      endif()
    endif()
  endforeach()
endwhile()

# The other way round: a header that is not installed must not export what hosts cannot include.
file(GLOB_RECURSE all_headers RELATIVE ${ROOT} ${ROOT}/platform/*.h ${ROOT}/native/*.h ${ROOT}/services/*.h
     ${ROOT}/screens/*.h)
foreach(header IN LISTS all_headers)
  if(NOT header IN_LIST staged)
    file(STRINGS ${ROOT}/${header} marks REGEX "^DOBRELANT_PUBLIC_BEGIN")
    if(marks)
      message(FATAL_ERROR "${header} marks its declarations public but is not installed: add it to "
                          "DOBRELANT_PUBLIC_HEADERS or drop the marks")
    endif()
  endif()
endforeach()

set(written "")
foreach(header IN LISTS staged)
  file(READ ${ROOT}/${header} text)
  if(NOT header STREQUAL "platform/foundation/Export.h" AND NOT text MATCHES "DOBRELANT_PUBLIC_BEGIN")
    message(FATAL_ERROR "${header} is installed but its declarations are not wrapped in "
                        "DOBRELANT_PUBLIC_BEGIN ... DOBRELANT_PUBLIC_END, so the library would hide them")
  endif()
  string(REGEX REPLACE "#include \"([^\"]+)\"" "#include <dobrelant/\\1>" text "${text}")
  file(CONFIGURE OUTPUT ${OUT}/${header} CONTENT "${text}" @ONLY)
  list(APPEND written ${OUT}/${header})
endforeach()

set(umbrella "#pragma once\n// Every host-facing header of libdobrelant.\n#include <dobrelant/Version.h>\n")
foreach(header IN LISTS HEADERS)
  string(APPEND umbrella "#include <dobrelant/${header}>\n")
endforeach()
file(CONFIGURE OUTPUT ${OUT}/Dobrelant.h CONTENT "${umbrella}" @ONLY)
list(APPEND written ${OUT}/Dobrelant.h ${OUT}/Version.h)

# A header that left the public set must not linger in the staged tree.
file(GLOB_RECURSE present ${OUT}/*.h)
foreach(file IN LISTS present)
  if(NOT file IN_LIST written)
    file(REMOVE ${file})
  endif()
endforeach()
