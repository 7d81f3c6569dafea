# Runs the artwork generator into a fresh directory and checks that every image it writes is
# byte-identical to the committed one in resources/.
# Variables: GENERATOR, OUTPUT_DIR, RESOURCES_DIR.
file(REMOVE_RECURSE "${OUTPUT_DIR}")
file(MAKE_DIRECTORY "${OUTPUT_DIR}")

execute_process(COMMAND "${GENERATOR}" "${OUTPUT_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "The artwork generator failed: ${result}")
endif()

set(images
    "Thrisk Morvane Analog Flanger Skin.png"
    "Toggle Button On.png"
    "Toggle Button Off.png")

foreach(image IN LISTS images)
    if(NOT EXISTS "${OUTPUT_DIR}/${image}")
        message(FATAL_ERROR "The generator did not write \"${image}\"")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                        "${OUTPUT_DIR}/${image}" "${RESOURCES_DIR}/${image}"
                    RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
        message(FATAL_ERROR "\"${image}\" in resources/ is not what the generator makes; "
                            "run KelvraArtwork resources/ and commit the images")
    endif()
endforeach()
