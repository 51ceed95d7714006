# The windows, the adapters that give Qt's widgets the behaviour the layouts
# expect, and the program.
add_library(kelvora_ui STATIC
    platform/ApplicationTitle.h platform/ApplicationTitle.cpp
    platform/BranchLineStyle.h platform/BranchLineStyle.cpp
    platform/CaptionLabel.h platform/CaptionLabel.cpp
    platform/ClickTreeView.h platform/ClickTreeView.cpp
    platform/NodeDelegate.h platform/NodeDelegate.cpp
    platform/NodeTreeModel.h platform/NodeTreeModel.cpp
    platform/PlainText.h platform/PlainText.cpp
    platform/CompletingComboBox.h platform/CompletingComboBox.cpp
    platform/DesignFonts.h platform/DesignFonts.cpp
    platform/ErrorGuard.h platform/ErrorGuard.cpp
    platform/FocusOrder.h platform/FocusOrder.cpp
    platform/MenuAccessKeys.h platform/MenuAccessKeys.cpp
    platform/NavigatorBar.h platform/NavigatorBar.cpp
    platform/OuterGeometry.h platform/OuterGeometry.cpp
    platform/QuestionBox.h platform/QuestionBox.cpp
    platform/RegionalClock.h platform/RegionalClock.cpp
    platform/StringGrid.h platform/StringGrid.cpp
    platform/VisibleTabs.h platform/VisibleTabs.cpp
    ui/About.h ui/About.cpp
    ui/RecordGrid.h ui/RecordGrid.cpp
    ui/KelvoraMain.h ui/KelvoraMain.cpp
    ui/CheckWindow.h ui/CheckWindow.cpp
    ui/RouteState.h ui/RouteState.cpp
    ui/RouteMarks.h ui/RouteMarks.cpp
    ui/HistoryWindow.h ui/HistoryWindow.cpp
    ${PROJECT_SOURCE_DIR}/resources/KelvoraMain.ui
    ${PROJECT_SOURCE_DIR}/resources/About.ui
    ${PROJECT_SOURCE_DIR}/resources/kelvora.qrc
)
set_target_properties(kelvora_ui PROPERTIES
    AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/resources
    AUTORCC ON)
if(WIN32)
    # The host's rcc compresses with zstd, which Qt for Windows is built without.
    set_target_properties(kelvora_ui PROPERTIES AUTORCC_OPTIONS --no-zstd)
endif()
target_include_directories(kelvora_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kelvora_ui
    PUBLIC kelvora_store kelvora_check kelvora_history kelvora_report kelvora_heap Qt6::Widgets Qt6::Charts
    PRIVATE kelvora_warnings)

set(KELVORA_PROGRAM_SOURCES Project1.cpp CommandLine.h CommandLine.cpp QtOwnOptions.h QtOwnOptions.cpp
    CheckCommand.h CheckCommand.cpp ReportCommand.h ReportCommand.cpp)
qt_add_executable(kelvora ${KELVORA_PROGRAM_SOURCES})
target_link_libraries(kelvora PRIVATE kelvora_ui kelvora_check kelvora_report kelvora_process kelvora_warnings)
target_compile_definitions(kelvora PRIVATE KELVORA_VERSION="${PROJECT_VERSION}")
if(WIN32)
    include(${PROJECT_SOURCE_DIR}/dist/windows/program.cmake)
endif()
