# SPDX-License-Identifier: GPL-3.0-or-later
# The program on Windows is two files of the same sources. kelvora.exe belongs
# to the window subsystem: a double-click, the Start menu and the Explorer
# open the window without a console. kelvora.com is the same program for the
# console subsystem: cmd.exe and PowerShell try the extensions of PATHEXT in
# turn, .COM before .EXE, so "kelvora --check" typed there runs kelvora.com,
# and the shell waits for it, shows what it prints and gets its exit code
# before the prompt comes back (a program of the window subsystem is left to
# run on its own, its output and exit code lost).
set_target_properties(kelvora PROPERTIES WIN32_EXECUTABLE ON)

configure_file(${PROJECT_SOURCE_DIR}/dist/windows/kelvora.rc.in ${CMAKE_CURRENT_BINARY_DIR}/kelvora.rc @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/dist/windows/kelvora.manifest.in ${CMAKE_CURRENT_BINARY_DIR}/kelvora.manifest @ONLY)
target_sources(kelvora PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/kelvora.rc)

qt_add_executable(kelvora_console ${KELVORA_PROGRAM_SOURCES} ${CMAKE_CURRENT_BINARY_DIR}/kelvora.rc)
set_target_properties(kelvora_console PROPERTIES OUTPUT_NAME kelvora SUFFIX .com)
target_link_libraries(kelvora_console PRIVATE kelvora_ui kelvora_check kelvora_report kelvora_process kelvora_warnings)
target_compile_definitions(kelvora_console PRIVATE KELVORA_VERSION="${PROJECT_VERSION}")
