# Runs velmir-host (through EMULATOR when it is a cross build) on the shipped
# example, as given and copied below folders named with spaces and
# non-ASCII letters, and checks each report against EXPECTED, the report
# for "examples/legacy.c": the same bytes but for the shown path, where "\"
# (Windows' separator) counts as "/".
# Each run is made twice: with the host's own scanner, and with SCANNER run
# per file (--scanner).
# Usage: cmake -DHOST=path -DSCANNER=path -DEMULATOR=wrapper-or-empty -DSOURCE_ROOT=folder -DEXPECTED=file
#   -DWORK=scratch-folder -P example_report_check.cmake
cmake_policy(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
# No longer than "examples", as the filter cuts a message short to make
# room for a longer path.
set(odd_folder "a b/çé")
file(MAKE_DIRECTORY "${WORK}/${odd_folder}")
file(COPY ${SOURCE_ROOT}/examples/legacy.c DESTINATION "${WORK}/${odd_folder}")
file(COPY ${SOURCE_ROOT}/examples/VELMIR.INI DESTINATION ${WORK})
file(READ ${EXPECTED} expected)

# Runs the host in folder on path, with the options after shown, and
# compares its report with the expected one for shown/legacy.c; shown is how
# the host names the folder, "/" between names.
function(check_one_report folder rules path shown)
  set(out ${WORK}/report.out)
  # wine takes its arguments in the locale's encoding.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LANG=C.UTF-8 ${EMULATOR} ${HOST} ${ARGN} ${rules} ${path}
    WORKING_DIRECTORY ${folder} OUTPUT_FILE ${out} ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "velmir-host on \"${path}\" ended with status ${status}, not 1 (hits): ${errors}")
  endif()
  if(NOT errors STREQUAL "")
    message(FATAL_ERROR "velmir-host on \"${path}\" wrote to standard error: ${errors}")
  endif()
  file(READ ${out} got)
  # The example's messages hold no "\": any in the report is a separator.
  string(REPLACE "\\" "/" got "${got}")
  string(REPLACE "examples/legacy.c:" "${shown}/legacy.c:" wanted "${expected}")
  if(NOT got STREQUAL wanted)
    message(FATAL_ERROR "velmir-host ${ARGN} on \"${path}\" gave another report than ${EXPECTED}; it reads:\n${got}")
  endif()
endfunction()

function(check_report folder rules path shown)
  check_one_report(${folder} ${rules} ${path} ${shown})
  check_one_report(${folder} ${rules} ${path} ${shown} --scanner ${SCANNER})
endfunction()

check_report(${SOURCE_ROOT} examples/VELMIR.INI examples examples)
# The non-ASCII name found by the walk, then given on the command line.
check_report(${WORK} VELMIR.INI "a b" ${odd_folder})
check_report(${WORK} VELMIR.INI ${odd_folder} ${odd_folder})
