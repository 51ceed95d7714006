add_library(kelvora_test_support STATIC
    support/ErrorBoxSpy.h support/ConsoleHarness.h support/ConsoleWindow.h support/DemoConsole.h support/GridTyping.h support/GridRows.h support/QuestionBoxAnswer.h support/HeapInUse.h
    support/FileTreeSnapshot.h support/FileTreeSnapshot.cpp support/FileTreeEntry.h support/HangWatchdog.h)
target_sources(kelvora_test_support PRIVATE ${KELVORA_FILE_TREE_ENTRY})
target_include_directories(kelvora_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kelvora_test_support
    PUBLIC kelvora_ui kelvora_permission_bits kelvora_scratch_installation Qt6::Test PRIVATE kelvora_warnings)

kelvora_add_test(tst_platform SOURCES tst_platform.cpp LIBS kelvora_test_support)
kelvora_add_test(tst_mainwindow SOURCES tst_mainwindow.cpp LIBS kelvora_test_support)
kelvora_add_test(tst_unittree SOURCES tst_unittree.cpp LIBS kelvora_test_support)
kelvora_add_test(tst_devicesettings SOURCES tst_devicesettings.cpp LIBS kelvora_test_support)
kelvora_add_test(tst_alarmunit SOURCES tst_alarmunit.cpp LIBS kelvora_test_support)
kelvora_add_test(tst_logsearch SOURCES tst_logsearch.cpp LIBS kelvora_test_support)
kelvora_add_test(tst_realtime SOURCES tst_realtime.cpp LIBS kelvora_test_support)
kelvora_add_test(tst_sharedfiles SOURCES tst_sharedfiles.cpp LIBS kelvora_test_support)
kelvora_add_test(tst_keyboard SOURCES tst_keyboard.cpp LIBS kelvora_test_support)
kelvora_add_test(tst_checkwindow SOURCES tst_checkwindow.cpp LIBS kelvora_test_support)
kelvora_add_test(tst_routestate SOURCES tst_routestate.cpp ${KELVORA_FILE_TIMES} LIBS kelvora_test_support)
# POSIX only: glibc's heap figures (mallinfo2), an X window manager (prctl,
# xdotool).
if(NOT WIN32)
kelvora_add_test(tst_longsession SOURCES tst_longsession.cpp LIBS kelvora_test_support)
kelvora_add_test(tst_windowmanager SOURCES tst_windowmanager.cpp LIBS kelvora_test_support)
endif()

# Broken and hostile installations opened by the window; its pipes, sockets,
# links and modes POSIX only.
kelvora_add_test(tst_hostile SOURCES tst_hostile.cpp support/ShownPaths.h LIBS kelvora_test_support)

# The program's command line, run as a process; its watch of directory opens
# (inotify) POSIX only.
kelvora_add_test(tst_commandline SOURCES tst_commandline.cpp support/DirectoryOpenWatch.h LIBS kelvora_test_support)
target_compile_definitions(tst_commandline PRIVATE
    KELVORA_PROGRAM="${KELVORA_TEST_PATH_PREFIX}$<TARGET_FILE:kelvora>" KELVORA_VERSION="${PROJECT_VERSION}")
add_dependencies(tst_commandline kelvora)

# The route check on the command line: a table of small installations, the
# demo and the findings example.
kelvora_add_test(tst_routecheck SOURCES tst_routecheck.cpp support/ShownPaths.h ${KELVORA_OTHER_USER} ${KELVORA_FILE_TIMES}
    LIBS kelvora_check kelvora_scratch_installation)
target_compile_definitions(tst_routecheck PRIVATE KELVORA_PROGRAM="${KELVORA_TEST_PATH_PREFIX}$<TARGET_FILE:kelvora>")
add_dependencies(tst_routecheck kelvora)

# Two consoles on one installation: the test drives one in its own process and
# one in a process of this small program.
add_executable(console_session tools/console_session.cpp)
target_link_libraries(console_session PRIVATE kelvora_test_support kelvora_warnings)
target_compile_definitions(tst_sharedfiles PRIVATE KELVORA_CONSOLE_SESSION="${KELVORA_TEST_PATH_PREFIX}$<TARGET_FILE:console_session>")
add_dependencies(tst_sharedfiles console_session)

# Saves on a network share: Samba on the loopback interface, mounted through
# FUSE (smbnetfs); skipped where this machine has neither. The two-console test
# and the kill test run there too, in processes of their own. Linux only.
if(NOT WIN32)
kelvora_add_test(tst_smbshare SOURCES tst_smbshare.cpp support/SmbShare.h support/SmbShare.cpp
    LIBS kelvora_store kelvora_save_states kelvora_scratch_installation)
target_compile_definitions(tst_smbshare PRIVATE
    KELVORA_SHARED_FILES_TEST="${KELVORA_TEST_PATH_PREFIX}$<TARGET_FILE:tst_sharedfiles>"
    KELVORA_HISTORY_TEST="${KELVORA_TEST_PATH_PREFIX}$<TARGET_FILE:tst_history>"
    KELVORA_INTERRUPTED_WRITES_TEST="${KELVORA_TEST_PATH_PREFIX}$<TARGET_FILE:tst_interruptedwrites>")
add_dependencies(tst_smbshare tst_sharedfiles tst_interruptedwrites tst_history)
set_tests_properties(tst_smbshare PROPERTIES
    SKIP_REGULAR_EXPRESSION "SKIP   : TestSmbShare::initTestCase\\(\\)" TIMEOUT 600)
endif()

# The change history in the console: entries of saves, outside changes, the
# History window and "Show these values".
kelvora_add_test(tst_historywindow SOURCES tst_historywindow.cpp ${KELVORA_OTHER_USER}
    LIBS kelvora_test_support)
target_compile_definitions(tst_historywindow PRIVATE KELVORA_VERSION="${PROJECT_VERSION}"
    KELVORA_PROGRAM="${KELVORA_TEST_PATH_PREFIX}$<TARGET_FILE:kelvora>")
add_dependencies(tst_historywindow kelvora)
