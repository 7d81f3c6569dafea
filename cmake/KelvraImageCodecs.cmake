# The image codecs that juce_graphics decodes PNG and JPEG with. Debian's JUCE has its bundled
# libpng and libjpeg removed, so every target that compiles juce_graphics links real libraries:
# on Linux the system's (through JUCE's own pkg-config target), for Windows the static mingw-w64
# builds that scripts/build-windows-codecs.sh makes from Debian's source packages.

if(WIN32)
    set(KELVRA_WINDOWS_CODECS "" CACHE PATH
        "Prefix with the Windows builds of libpng and libjpeg-turbo (from scripts/build-windows-codecs.sh)")
    foreach(file include/png.h include/jpeglib.h include/jpegint.h lib/libpng16.a lib/libjpeg.a)
        if(NOT EXISTS "${KELVRA_WINDOWS_CODECS}/${file}")
            message(FATAL_ERROR "KELVRA_WINDOWS_CODECS (\"${KELVRA_WINDOWS_CODECS}\") has no ${file}: build "
                "the codecs with scripts/build-windows-codecs.sh and pass the prefix it prints, or use "
                "scripts/build-windows.sh, which does both.")
        endif()
    endforeach()

    find_library(KELVRA_MINGW_ZLIB NAMES libz.a REQUIRED)

    # libpng needs zlib after it on the link line; juce_core's own "z" then resolves to the same
    # static libz.a (the toolchain links with -static).
    add_library(KelvraImageCodecs INTERFACE)
    target_include_directories(KelvraImageCodecs SYSTEM INTERFACE "${KELVRA_WINDOWS_CODECS}/include")
    target_link_libraries(KelvraImageCodecs INTERFACE
        "${KELVRA_WINDOWS_CODECS}/lib/libpng16.a"
        "${KELVRA_WINDOWS_CODECS}/lib/libjpeg.a"
        "${KELVRA_MINGW_ZLIB}")
endif()

# Links the image codecs into a target that compiles juce_graphics. JUCE's own plug-in and app
# targets already get them on Linux; a plain library (the host kit) needs this everywhere.
function(kelvra_link_image_codecs target)
    if(WIN32)
        target_link_libraries(${target} PRIVATE KelvraImageCodecs)
    else()
        target_link_libraries(${target} PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()
endfunction()
