# The generator of installations (a library and the kelvora-generate tool), the
# measuring pieces the benchmarks share, and the store benchmark. ctest runs the
# benchmark only as a quick smoke test on a small file; run bench_store by hand
# for the figures.
add_library(kelvora_bench_generator STATIC GenerateInstallation.h GenerateInstallation.cpp)
target_include_directories(kelvora_bench_generator PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kelvora_bench_generator PUBLIC Qt6::Core PRIVATE kelvora_warnings)

add_library(kelvora_bench_measure STATIC MedianTimer.h MedianTimer.cpp ReadingFloor.h ReadingFloor.cpp
    SaveFloor.h SaveFloor.cpp FloorFiles.h)
if(WIN32)
    target_sources(kelvora_bench_measure PRIVATE windows/FloorFiles.cpp)
else()
    target_sources(kelvora_bench_measure PRIVATE posix/FloorFiles.cpp)
endif()
target_include_directories(kelvora_bench_measure PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kelvora_bench_measure PUBLIC Qt6::Core PRIVATE kelvora_warnings)

add_executable(kelvora-generate kelvora_generate.cpp)
target_link_libraries(kelvora-generate PRIVATE kelvora_bench_generator kelvora_warnings)

add_executable(bench_store bench_store.cpp)
target_link_libraries(bench_store PRIVATE kelvora_bench_generator kelvora_bench_measure kelvora_store kelvora_heap
    kelvora_warnings)

if(BUILD_TESTING)
    add_test(NAME bench_store_smoke COMMAND bench_store --devices 50 --runs 1)
    set_tests_properties(bench_store_smoke PROPERTIES ENVIRONMENT "XDG_RUNTIME_DIR=${KELVORA_TEST_RUNTIME_DIR}")
endif()

# The route check of a whole installation against reading its files once.
add_executable(bench_check bench_check.cpp)
target_link_libraries(bench_check PRIVATE kelvora_bench_generator kelvora_bench_measure kelvora_check kelvora_heap
    kelvora_warnings)
if(BUILD_TESTING)
    add_test(NAME bench_check_smoke COMMAND bench_check --units 3 --devices 5 --priorities 3 --targets 3 --runs 1)
    set_tests_properties(bench_check_smoke PROPERTIES ENVIRONMENT "XDG_RUNTIME_DIR=${KELVORA_TEST_RUNTIME_DIR}")
endif()
