# Writes a man page from a template and the program's --help texts.
#   cmake -DPROGRAM=<exe> -DVERSION=<v> -DTEMPLATE=<page.1.in> -DOUTPUT=<page.1> -P HelpToMan.cmake
# In the template, @VERSION@ is the version, @HELP@ the text of "PROGRAM --help", and @COMMANDS@
# one subsection per command listed under "Commands:" in it, holding "PROGRAM COMMAND --help".
# The texts are set as they are printed (no filling), with roff's special characters escaped.
cmake_minimum_required(VERSION 3.25)

function(run_help out)
    execute_process(COMMAND ${PROGRAM} ${ARGN} --help OUTPUT_VARIABLE text RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0 OR text STREQUAL "")
        message(FATAL_ERROR "${PROGRAM} ${ARGN} --help failed (${rc})")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(as_roff out text)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    # A line that starts with a dot or an apostrophe would be a request.
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    string(STRIP "${text}" text)
    set(${out} ".nf\n${text}\n.fi" PARENT_SCOPE)
endfunction()

run_help(general)
as_roff(HELP "${general}")

set(COMMANDS "")
if(general MATCHES "\nCommands:\n(.*)")
    string(REGEX REPLACE "\n\n.*" "" listing "${CMAKE_MATCH_1}")
    string(REGEX MATCHALL "(^|\n)  [a-z]+" names "${listing}")
    foreach(name ${names})
        string(STRIP "${name}" name)
        run_help(text ${name})
        as_roff(text "${text}")
        string(APPEND COMMANDS ".SS ${name}\n${text}\n")
    endforeach()
    string(STRIP "${COMMANDS}" COMMANDS)
endif()
file(READ ${TEMPLATE} template)
string(FIND "${template}" "@COMMANDS@" commands_at)
if(commands_at GREATER -1 AND COMMANDS STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} --help lists no commands under \"Commands:\"")
endif()

configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
