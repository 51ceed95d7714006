# The main window benchmark. ctest runs it only as a smoke test on a tiny
# installation, timing nothing; run bench_window by hand for the figures.
add_executable(bench_window bench_window.cpp WindowRun.h WindowRun.cpp HistoryWindowRun.h HistoryWindowRun.cpp
    HistoryCommandRun.h HistoryCommandRun.cpp)
# The history's command-line rows run the program itself.
target_compile_definitions(bench_window PRIVATE KELVORA_PROGRAM="$<TARGET_FILE:kelvora>")
add_dependencies(bench_window kelvora)
target_link_libraries(bench_window PRIVATE
    kelvora_bench_generator kelvora_bench_measure kelvora_ui Qt6::Test kelvora_warnings)
# It drives the window through the console harness of the window's tests.
target_include_directories(bench_window PRIVATE ${PROJECT_SOURCE_DIR}/tests)

if(BUILD_TESTING)
    add_test(NAME bench_window_smoke
        COMMAND bench_window --devices 5,20 --total-devices 40 --priorities 3 --targets 3 --alarm-targets 3 --runs 1
                --history-entries 50 --command-entries 50)
    set_tests_properties(bench_window_smoke PROPERTIES ENVIRONMENT "XDG_RUNTIME_DIR=${KELVORA_TEST_RUNTIME_DIR}")
endif()

# The report of a generated installation against the route check on one thread.
add_executable(bench_report bench_report.cpp)
target_link_libraries(bench_report PRIVATE kelvora_bench_generator kelvora_bench_measure kelvora_report kelvora_heap
    Qt6::Gui kelvora_warnings)
if(BUILD_TESTING)
    add_test(NAME bench_report_smoke COMMAND bench_report --units 3 --devices 5 --runs 1)
    set_tests_properties(bench_report_smoke PROPERTIES ENVIRONMENT "XDG_RUNTIME_DIR=${KELVORA_TEST_RUNTIME_DIR}")
endif()
