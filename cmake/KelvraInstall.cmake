# Where the VST3 bundle goes once it is built.
#
# Linux: `cmake --install build` copies the bundle to the folder hosts scan for the current user,
# ~/.vst3 (KELVRA_VST3_INSTALL_DIR; /usr/local/lib/vst3 serves every user).
# Windows: the build leaves a zip of the bundle in the build folder, to hand over; on Windows the
# bundle is copied to C:\Program Files\Common Files\VST3 (see README.md).

# JUCE puts the bundle into the VST3 target's output folder (a generator expression of its own).
set(kelvra_vst3_artefacts
    "$<TARGET_GENEX_EVAL:KelvraFlanger_VST3,$<TARGET_PROPERTY:KelvraFlanger_VST3,ARCHIVE_OUTPUT_DIRECTORY>>")
set(kelvra_bundle_name "$<TARGET_PROPERTY:KelvraFlanger,JUCE_PRODUCT_NAME>.vst3")

# Known to the Linux build too, whose tests open the Windows build's zip.
set(KELVRA_WINDOWS_ZIP_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-windows-x64-vst3.zip")

if(WIN32)
    set(KELVRA_WINDOWS_ZIP "${CMAKE_BINARY_DIR}/${KELVRA_WINDOWS_ZIP_NAME}")
    # The zip holds the bundle folder itself, so that unpacking it gives the bundle.
    add_custom_command(OUTPUT "${KELVRA_WINDOWS_ZIP}"
        COMMAND "${CMAKE_COMMAND}" -E rm -f "${KELVRA_WINDOWS_ZIP}"
        COMMAND "${CMAKE_COMMAND}" -E tar cf "${KELVRA_WINDOWS_ZIP}" --format=zip "${kelvra_bundle_name}"
        WORKING_DIRECTORY "${kelvra_vst3_artefacts}"
        DEPENDS KelvraFlanger_VST3 "$<TARGET_FILE:KelvraFlanger_VST3>"
        COMMENT "Packing the Windows bundle into ${KELVRA_WINDOWS_ZIP}"
        VERBATIM)
    add_custom_target(KelvraWindowsZip ALL DEPENDS "${KELVRA_WINDOWS_ZIP}")
else()
    set(KELVRA_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH "Where cmake --install puts the VST3 bundle")
    install(DIRECTORY "${kelvra_vst3_artefacts}/${kelvra_bundle_name}"
        DESTINATION "${KELVRA_VST3_INSTALL_DIR}"
        USE_SOURCE_PERMISSIONS)
endif()
