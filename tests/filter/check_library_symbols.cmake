# Checks a built filter library: it exports exactly RUN and WEP, leaves
# undefined only what the compiler emits on its own (memcpy, memset,
# memmove), the memchr that the capture reader searches its block with, and
# the C start-up and exit support, and needs no C++ runtime.
# Usage: cmake -DNM=nm -DREADELF=readelf -DLIBRARY=path -P check_library_symbols.cmake
cmake_policy(VERSION 3.25)
foreach(tool NM READELF LIBRARY)
  if(NOT ${tool})
    message(FATAL_ERROR "check_library_symbols: ${tool} is not set")
  endif()
endforeach()

function(run_tool output)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "check_library_symbols: '${ARGN}' failed (${status}): ${errors}")
  endif()
  string(REPLACE "\n" ";" lines "${text}")
  set(${output} "${lines}" PARENT_SCOPE)
endfunction()

# The symbol names of nm's lines, without their version suffix.
function(symbol_names output)
  set(names "")
  foreach(line IN LISTS ARGN)
    if(line MATCHES "([^ @]+)(@.*)?$")
      list(APPEND names "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${output} "${names}" PARENT_SCOPE)
endfunction()

set(problems "")

run_tool(defined_lines ${NM} -D --defined-only ${LIBRARY})
symbol_names(exported ${defined_lines})
list(SORT exported)
foreach(symbol IN LISTS exported)
  if(NOT symbol MATCHES "^(RUN|WEP)$")
    list(APPEND problems "exports ${symbol}")
  endif()
endforeach()
foreach(required RUN WEP)
  if(NOT required IN_LIST exported)
    list(APPEND problems "does not export ${required}")
  endif()
endforeach()

set(allowed_undefined memcpy memset memmove memchr __cxa_finalize _ITM_deregisterTMCloneTable
  _ITM_registerTMCloneTable __gmon_start__)
run_tool(undefined_lines ${NM} -D --undefined-only ${LIBRARY})
symbol_names(undefined ${undefined_lines})
list(SORT undefined)
foreach(symbol IN LISTS undefined)
  if(NOT symbol IN_LIST allowed_undefined)
    list(APPEND problems "undefined symbol ${symbol}")
  endif()
endforeach()

run_tool(dynamic_lines ${READELF} -d ${LIBRARY})
foreach(line IN LISTS dynamic_lines)
  if(line MATCHES "\\(NEEDED\\).*\\[(.*)\\]")
    set(needed "${CMAKE_MATCH_1}")
    if(NOT needed MATCHES "^libc\\.so")
      list(APPEND problems "needs ${needed}")
    endif()
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n  " listed)
  message(FATAL_ERROR "${LIBRARY}:\n  ${listed}")
endif()
message(STATUS "${LIBRARY}: exports RUN and WEP only, needs no C++ runtime")
