# Starts PROGRAM in a new empty folder under WORK_ROOT with --quit-after-ms and
# checks that it exits with 0 and leaves OstrelData.db behind. With SQLITE3
# given, it then configures two ports and starts the program again: their
# workers must be stopped at exit for the program to end.
string(RANDOM LENGTH 12 suffix)
set(dir "${WORK_ROOT}/startup-${suffix}")
file(REMOVE_RECURSE "${dir}")
file(MAKE_DIRECTORY "${dir}")

function(run_program what)
    execute_process(COMMAND "${PROGRAM}" --quit-after-ms 500
                    WORKING_DIRECTORY "${dir}"
                    RESULT_VARIABLE result
                    OUTPUT_VARIABLE output ERROR_VARIABLE output
                    TIMEOUT 100)
    if(NOT result STREQUAL "0")
        message(FATAL_ERROR "OstrelCardSms (${what}) ended with '${result}':\n${output}")
    endif()
endfunction()

run_program("empty folder")
if(NOT EXISTS "${dir}/OstrelData.db")
    message(FATAL_ERROR "OstrelCardSms did not create OstrelData.db in ${dir}")
endif()

if(SQLITE3)
    execute_process(COMMAND "${SQLITE3}" "${dir}/OstrelData.db"
                            "INSERT INTO ComPort (\"Index\") VALUES (95), (96);"
                    RESULT_VARIABLE result)
    if(NOT result STREQUAL "0")
        message(FATAL_ERROR "cannot configure ports: ${result}")
    endif()
    run_program("two configured ports")
endif()
file(REMOVE_RECURSE "${dir}")
