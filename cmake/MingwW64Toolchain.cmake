# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (package g++-mingw-w64-x86-64-posix).
#
#   cmake -S . -B build-windows --toolchain cmake/MingwW64Toolchain.cmake
#
# The -posix compilers, because JUCE needs std::thread and std::mutex, which the -win32 flavour
# of mingw-w64's libstdc++ lacks. Every program and module is linked statically against the C
# and C++ runtimes, so what it imports is only Windows' own DLLs: a plug-in bundle must load in
# any host on any Windows machine, where no mingw runtime DLLs are installed.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KELVRA_MINGW_TRIPLE x86_64-w64-mingw32)

find_program(KELVRA_MINGW_CC ${KELVRA_MINGW_TRIPLE}-gcc-posix)
find_program(KELVRA_MINGW_CXX ${KELVRA_MINGW_TRIPLE}-g++-posix)
find_program(KELVRA_MINGW_WINDRES ${KELVRA_MINGW_TRIPLE}-windres)
if(NOT KELVRA_MINGW_CC OR NOT KELVRA_MINGW_CXX OR NOT KELVRA_MINGW_WINDRES)
    message(FATAL_ERROR "The mingw-w64 cross compilers (${KELVRA_MINGW_TRIPLE}-g++-posix, -windres) are "
        "missing: install the Debian packages g++-mingw-w64-x86-64-posix and binutils-mingw-w64-x86-64 "
        "(scripts/setup.sh does).")
endif()

set(CMAKE_C_COMPILER ${KELVRA_MINGW_CC})
set(CMAKE_CXX_COMPILER ${KELVRA_MINGW_CXX})
set(CMAKE_RC_COMPILER ${KELVRA_MINGW_WINDRES})

# Headers and libraries come only from mingw's root (and from the prefixes the build adds, such as
# the image codecs); programs run on the build machine. Packages are looked for on the build
# machine too: JUCE's CMake package is the same for every target system.
set(CMAKE_FIND_ROOT_PATH /usr/${KELVRA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# JUCE's CMake package (Debian's juce-modules-source) serves every target system, but it lives in
# the build machine's multiarch folder, which CMake does not search when the target is Windows.
set(JUCE_DIR "/usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake/JUCE-7.0.5" CACHE PATH
    "JUCE's CMake package on the build machine")

set(kelvra_static_runtime "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${kelvra_static_runtime}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${kelvra_static_runtime}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${kelvra_static_runtime}")
