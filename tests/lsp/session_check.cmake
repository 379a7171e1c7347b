# Runs velmir-lsp (through EMULATOR when it is a cross build) on a session
# read from a file: initialize, shutdown and exit, framed as the protocol
# frames them, with CR LF. The reply to initialize must come back framed and
# whole, and the server end with status 0: on Windows this takes standard
# input and output that pass every byte (no CR LF turned into LF).
# Usage: cmake -DLSP=path -DEMULATOR=wrapper-or-empty -DWORK=scratch-folder -P session_check.cmake
cmake_policy(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(session "")
foreach(body
    [[{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}]]
    [[{"jsonrpc":"2.0","id":2,"method":"shutdown"}]]
    [[{"jsonrpc":"2.0","method":"exit"}]])
  string(LENGTH "${body}" length)
  string(APPEND session "Content-Length: ${length}\r\n\r\n${body}")
endforeach()
file(WRITE ${WORK}/session.in "${session}")

execute_process(COMMAND ${EMULATOR} ${LSP} INPUT_FILE ${WORK}/session.in OUTPUT_FILE ${WORK}/session.out
  ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "velmir-lsp ended with status ${status}, not 0: ${errors}")
endif()
# As hex digits: a text read drops the CRs that are checked here.
file(READ ${WORK}/session.out replies HEX)
file(READ ${WORK}/session.out shown)
# Each reply as the server frames it: its header, CR LF twice, its body.
foreach(reply "Content-Length: " [[{"id":1,"jsonrpc":"2.0","result":{"capabilities":]]
    [[{"id":2,"jsonrpc":"2.0","result":null}]])
  if(NOT reply STREQUAL "Content-Length: ")
    string(PREPEND reply "\r\n\r\n")
  endif()
  string(HEX "${reply}" wanted)
  string(FIND "${replies}" "${wanted}" at)
  math(EXPR odd "${at} % 2")
  if(at LESS 0 OR odd)
    message(FATAL_ERROR "no framed reply ${reply}...; the server wrote:\n${shown}")
  endif()
endforeach()
