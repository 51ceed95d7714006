# SPDX-License-Identifier: GPL-3.0-or-later
# The tests of Windows alone: the save and the reading through Windows' own
# calls, the platform's own rules, and the command line in cmd.exe.
kelvora_add_test(tst_windowssave SOURCES windows/tst_windowssave.cpp LIBS kelvora_store kelvora_scratch_installation)
target_link_libraries(tst_windowssave PRIVATE kelvora_win32 advapi32)

# Windows' own font database (the minimal platform's, which draws no window),
# and the user's regional formats, which the suite sets for its run alone.
kelvora_add_test(tst_windowsplatform SOURCES windows/tst_windowsplatform.cpp
    LIBS kelvora_ui kelvora_history kelvora_scratch_installation)
set_tests_properties(tst_windowsplatform PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=minimal:enable_fonts" RUN_SERIAL ON)
target_compile_definitions(tst_windowsplatform PRIVATE
    KELVORA_CONSOLE_PROGRAM="${KELVORA_TEST_PATH_PREFIX}$<TARGET_FILE:kelvora_console>")
add_dependencies(tst_windowsplatform kelvora_console)

# The program as cmd.exe starts it: kelvora.com found before kelvora.exe,
# output and exit codes before the prompt, UTF-8 intact in files and in a
# console, the wide-character command line.
if(CMAKE_CROSSCOMPILING)
    add_test(NAME windows_command_line
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/command-line-test ${CMAKE_BINARY_DIR}/run-under-wine
                $<TARGET_FILE_DIR:kelvora> ${PROJECT_SOURCE_DIR}/examples $<TARGET_FILE:history_writer>)
endif()
