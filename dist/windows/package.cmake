# SPDX-License-Identifier: GPL-3.0-or-later
# What Windows gets: the program (kelvora.exe and kelvora.com), the DLLs of Qt
# and the plugins it loads, MinGW-w64's runtime, and the licences, in one
# folder; packed by `cpack` as kelvora-<version>-win64.exe (NSIS: Program
# Files, a Start-menu entry, an uninstaller, the licence shown) and as
# kelvora-<version>-win64.zip with the same files.
install(TARGETS kelvora kelvora_console RUNTIME DESTINATION .)

# The Qt of this build: the prefix that holds its CMake packages.
get_filename_component(KELVORA_QT_DIR ${Qt6_DIR}/../../.. ABSOLUTE)
install(FILES ${KELVORA_QT_DIR}/bin/Qt6Core.dll ${KELVORA_QT_DIR}/bin/Qt6Gui.dll ${KELVORA_QT_DIR}/bin/Qt6Widgets.dll
    ${KELVORA_QT_DIR}/bin/Qt6Charts.dll DESTINATION .)
# qoffscreen.dll: kelvora --report lays out and writes its PDF without a display.
install(FILES ${KELVORA_QT_DIR}/plugins/platforms/qwindows.dll ${KELVORA_QT_DIR}/plugins/platforms/qoffscreen.dll
    DESTINATION platforms)
install(FILES ${KELVORA_QT_DIR}/plugins/styles/qwindowsvistastyle.dll DESTINATION styles)
# The camera pictures are JPEG.
install(FILES ${KELVORA_QT_DIR}/plugins/imageformats/qjpeg.dll DESTINATION imageformats)

# MinGW-w64's C++ runtime, the compiler's own, and its threads.
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    install(FILES ${runtime} DESTINATION .)
endforeach()
find_file(KELVORA_WINPTHREAD_DLL libwinpthread-1.dll PATHS /usr/x86_64-w64-mingw32/lib NO_DEFAULT_PATH
    NO_CMAKE_FIND_ROOT_PATH REQUIRED)
install(FILES ${KELVORA_WINPTHREAD_DLL} DESTINATION .)

# Qt's and the runtime's DLLs as they come carry their symbol tables, and
# libstdc++ its debugging information: the package holds them stripped.
install(CODE "
    file(GLOB_RECURSE dlls \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.dll\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \${dlls} COMMAND_ERROR_IS_FATAL ANY)
")

# The licences: the console's, Qt's (with Debian's list of the third-party
# code in its libraries) and the runtime's, and the offer of the sources.
execute_process(COMMAND dpkg-query -W "-f=\${source:Version}" gcc-mingw-w64-x86-64-posix-runtime
    OUTPUT_VARIABLE KELVORA_GCC_MINGW_VERSION)
execute_process(COMMAND dpkg-query -W "-f=\${source:Version}" mingw-w64-x86-64-dev
    OUTPUT_VARIABLE KELVORA_MINGW_VERSION)
file(READ ${KELVORA_QT_DIR}/licenses/source-packages.txt KELVORA_QT_SOURCES)
# simdjson is linked in statically; scripts/build-windows keeps its licence beside it.
if(NOT KELVORA_WINDOWS_SIMDJSON)
    get_filename_component(KELVORA_WINDOWS_SIMDJSON ${simdjson_DIR}/../../.. ABSOLUTE)
endif()
file(READ ${KELVORA_WINDOWS_SIMDJSON}/licenses/source-packages.txt KELVORA_SIMDJSON_SOURCES)
string(REGEX REPLACE "^simdjson ([^-\n]*).*" "\\1" KELVORA_SIMDJSON_VERSION "${KELVORA_SIMDJSON_SOURCES}")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/windows/README.txt.in ${CMAKE_CURRENT_BINARY_DIR}/README.txt @ONLY
    NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt COPYONLY)
file(READ ${CMAKE_CURRENT_BINARY_DIR}/README.txt KELVORA_NOTICE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE KELVORA_GPL)
# The installer's licence page: the notice, then the GPL itself.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/licence-page.txt "${KELVORA_NOTICE}\n\n${KELVORA_GPL}")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION licenses/kelvora)
install(DIRECTORY ${KELVORA_QT_DIR}/licenses/ DESTINATION licenses/qt)
install(FILES ${KELVORA_WINDOWS_SIMDJSON}/licenses/LICENSE ${KELVORA_WINDOWS_SIMDJSON}/licenses/copyright
    DESTINATION licenses/simdjson)
install(FILES /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright
    DESTINATION licenses/mingw-w64 RENAME gcc-runtime-copyright.txt)
install(FILES /usr/share/doc/mingw-w64-x86-64-dev/copyright
    DESTINATION licenses/mingw-w64 RENAME winpthreads-copyright.txt)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME kelvora)
set(CPACK_PACKAGE_VENDOR Kelvora)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console of the Kelvora Alarm System")
set(CPACK_PACKAGE_FILE_NAME kelvora-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Kelvora)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Kelvora)
set(CPACK_PACKAGE_EXECUTABLES kelvora "Kelvora Alarm System console")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_BINARY_DIR}/licence-page.txt)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_DISPLAY_NAME "Kelvora Alarm System console ${PROJECT_VERSION}")
set(CPACK_NSIS_PACKAGE_NAME Kelvora)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/kelvora.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/kelvora.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME kelvora.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_CONTACT "Kelvora console developers <console@kelvora.example.org>")
# A 64-bit installer, which writes to the 64-bit Program Files and registry.
set(CPACK_NSIS_DEFINES "Unicode true\n  Target amd64-unicode")
include(CPack)
