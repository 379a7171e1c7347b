# Runs the scanner (through EMULATOR when it is a cross build) on the shipped
# example and checks that it writes exactly the bytes of EXPECTED: the same
# report on every system.
# Usage: cmake -DSCANNER=path -DEMULATOR=wrapper-or-empty -DEXAMPLES=folder -DEXPECTED=file -DOUT=file
#   -P example_report_check.cmake
cmake_policy(VERSION 3.25)
execute_process(COMMAND ${EMULATOR} ${SCANNER} VELMIR.INI legacy.c
  WORKING_DIRECTORY ${EXAMPLES} OUTPUT_FILE ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the scanner ended with status ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${EXPECTED} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  file(READ ${OUT} got)
  message(FATAL_ERROR "the report differs from ${EXPECTED}; it reads:\n${got}")
endif()
