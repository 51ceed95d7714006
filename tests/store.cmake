# The configuration store: the INI rules in memory, the operations of
# TGUIControl, and what they do to files on disk.
# The scratch working directory that the tests of files start from, the
# store's and the window's alike.
add_library(kelvora_scratch_installation STATIC support/ScratchInstallation.h support/ScratchInstallation.cpp)
target_include_directories(kelvora_scratch_installation PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(kelvora_scratch_installation PRIVATE
    KELVORA_DEMO_DIR="${KELVORA_TEST_PATH_PREFIX}${PROJECT_SOURCE_DIR}/examples/demo"
    KELVORA_FINDINGS_DIR="${KELVORA_TEST_PATH_PREFIX}${PROJECT_SOURCE_DIR}/examples/findings")
target_link_libraries(kelvora_scratch_installation PUBLIC Qt6::Core PRIVATE kelvora_warnings)

kelvora_add_test(tst_printabletext SOURCES tst_printabletext.cpp LIBS kelvora_text)
kelvora_add_test(tst_profilefile SOURCES tst_profilefile.cpp support/Utf16Bytes.h LIBS kelvora_store)
# Its named pipes and file names as bytes are POSIX only (tests/windows/posix-only.txt).
kelvora_add_test(tst_guicontrol SOURCES tst_guicontrol.cpp support/Utf16Bytes.h support/ShownPaths.h
    LIBS kelvora_store kelvora_scratch_installation)
# Holds a test run as root to the permission bits, for the store's and the
# window's tests alike.
add_library(kelvora_permission_bits STATIC support/PermissionBitsEnforced.h support/PermissionBitsEnforced.cpp)
target_include_directories(kelvora_permission_bits PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kelvora_permission_bits PRIVATE kelvora_warnings)
# What a save keeps of a file's bytes, and bad files read, on every platform.
kelvora_add_test(tst_storebytes SOURCES tst_storebytes.cpp support/Utf16Bytes.h support/ShownPaths.h
    LIBS kelvora_store kelvora_scratch_installation)
# POSIX only, as the next suite: access lists, users and groups, modes and
# links. The Windows save has tests of its own (windows/tests.cmake).
if(NOT WIN32)
kelvora_add_test(tst_storefiles SOURCES tst_storefiles.cpp ${KELVORA_OTHER_USER}
    LIBS kelvora_store kelvora_permission_bits kelvora_scratch_installation kelvora_access_rights)

# Writes cut off by a kill or a full disk. The writer runs as a child process
# that the test kills, or whose file size it limits.
add_library(kelvora_save_states STATIC support/KnownSaveStates.h support/KnownSaveStates.cpp)
target_include_directories(kelvora_save_states PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(kelvora_save_states PUBLIC kelvora_store PRIVATE kelvora_warnings)
add_executable(store_writer tools/store_writer.cpp)
target_link_libraries(store_writer PRIVATE kelvora_store kelvora_history kelvora_save_states kelvora_warnings)
kelvora_add_test(tst_interruptedwrites
    SOURCES tst_interruptedwrites.cpp support/LeftoverFiles.h
            support/KillableWriters.h support/KillableWriters.cpp
            support/FileSizeLimitedSave.h support/FileSizeLimitedSave.cpp
            support/SyscallTrace.h support/SyscallTrace.cpp support/SaveSteps.h support/SaveSteps.cpp
            support/PowerCutStates.h support/PowerCutStates.cpp
    LIBS kelvora_store kelvora_history kelvora_save_states kelvora_scratch_installation)
target_compile_definitions(tst_interruptedwrites PRIVATE KELVORA_STORE_WRITER="${KELVORA_TEST_PATH_PREFIX}$<TARGET_FILE:store_writer>")
add_dependencies(tst_interruptedwrites store_writer)
endif()

# The change history below the window; two consoles appending at once are two
# processes of a small writer program.
add_executable(history_writer tools/history_writer.cpp)
target_link_libraries(history_writer PRIVATE kelvora_history kelvora_warnings)
kelvora_add_test(tst_history SOURCES tst_history.cpp ${KELVORA_OTHER_USER} ${KELVORA_FILE_TIMES} support/HangWatchdog.h
    LIBS kelvora_history kelvora_permission_bits kelvora_scratch_installation)
target_compile_definitions(tst_history PRIVATE KELVORA_HISTORY_WRITER="${KELVORA_TEST_PATH_PREFIX}$<TARGET_FILE:history_writer>")
add_dependencies(tst_history history_writer)
