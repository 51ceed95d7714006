# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build's programs run under Wine here: CTest starts each through
# run-under-wine, and the paths that the tests are built with name the
# build's files as Wine reaches them, through drive Z:.
find_program(KELVORA_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH REQUIRED)
find_program(KELVORA_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH REQUIRED)
set(KELVORA_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)

function(kelvora_wine_path unix out)
    string(REPLACE "/" "\\" windows "Z:${unix}")
    set(${out} "${windows}" PARENT_SCOPE)
endfunction()

# Qt's DLLs, and the MinGW runtime's (libstdc++, libgcc_s, libwinpthread).
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
    OUTPUT_VARIABLE KELVORA_MINGW_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(KELVORA_MINGW_RUNTIME_DIR ${KELVORA_MINGW_RUNTIME} DIRECTORY)
find_file(KELVORA_WINPTHREAD libwinpthread-1.dll PATHS /usr/x86_64-w64-mingw32/lib NO_DEFAULT_PATH REQUIRED)
get_filename_component(KELVORA_WINPTHREAD_DIR ${KELVORA_WINPTHREAD} DIRECTORY)
get_filename_component(KELVORA_QT_PREFIX ${Qt6_DIR}/../../.. ABSOLUTE)
set(KELVORA_WINE_DLL_PATH)
foreach(dir ${KELVORA_QT_PREFIX}/bin ${KELVORA_MINGW_RUNTIME_DIR} ${KELVORA_WINPTHREAD_DIR})
    kelvora_wine_path(${dir} windows)
    string(APPEND KELVORA_WINE_DLL_PATH "${windows};")
endforeach()

# Qt for Windows draws on the offscreen platform with the fonts of one folder
# (QT_QPA_FONTDIR): the Liberation and DejaVu fonts that the Linux tests draw
# with, so that both measure the layouts alike.
set(KELVORA_TEST_FONTS ${CMAKE_BINARY_DIR}/test-fonts)
file(MAKE_DIRECTORY ${KELVORA_TEST_FONTS})
file(GLOB fonts /usr/share/fonts/truetype/liberation2/*.ttf /usr/share/fonts/truetype/dejavu/*.ttf)
foreach(font ${fonts})
    get_filename_component(name ${font} NAME)
    file(CREATE_LINK ${font} ${KELVORA_TEST_FONTS}/${name} SYMBOLIC)
endforeach()
kelvora_wine_path(${KELVORA_TEST_FONTS} KELVORA_WINE_TEST_FONTS)

configure_file(${CMAKE_CURRENT_LIST_DIR}/run-under-wine.in ${CMAKE_BINARY_DIR}/run-under-wine @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/run-under-wine)
# Paths compiled into the tests: the source folder and the build's programs.
set(KELVORA_TEST_PATH_PREFIX "Z:")
# The suites run without the test functions that posix-only.txt names.
set(KELVORA_TEST_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/run-suite ${CMAKE_BINARY_DIR}/run-under-wine
    ${CMAKE_CURRENT_LIST_DIR}/posix-only.txt)
