# Runs the art tools into a scratch folder and compares what they make, byte for byte, with the
# images committed under assets/Resources, so that the committed art is what the tools make.
# cmake -DFONT_TOOL=<exe> -DCURSOR_TOOL=<exe> -DGAME_UI_TOOL=<exe> -DRESOURCES=<assets/Resources> -DSCRATCH=<dir> -P check_art.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND ${FONT_TOOL} ${SCRATCH}/Quelt/DebugFont.png RESULT_VARIABLE font_result OUTPUT_QUIET)
execute_process(COMMAND ${CURSOR_TOOL} ${SCRATCH} RESULT_VARIABLE cursor_result OUTPUT_QUIET)
execute_process(COMMAND ${GAME_UI_TOOL} ${SCRATCH} RESULT_VARIABLE game_ui_result OUTPUT_QUIET)
if(NOT font_result EQUAL 0 OR NOT cursor_result EQUAL 0 OR NOT game_ui_result EQUAL 0)
    message(FATAL_ERROR "an art tool failed (font: ${font_result}, cursor: ${cursor_result}, "
        "game UI: ${game_ui_result})")
endif()
set(stale)
foreach(image Quelt/DebugFont.png CenterCircle.png Cinema/NormalHand.png Cinema/TapedHand.png Cinema/TapEffect.png
        Quelt/VibrationOn.png Quelt/VibrationOff.png Quelt/JoystickRing.png Quelt/JoystickKnob.png
        Quelt/RetryButton.png Quelt/PauseButton.png Quelt/ResumeButton.png Quelt/SoundOn.png Quelt/SoundOff.png
        Quelt/LevelCompleteBanner.png Quelt/LevelCompleteBurst.png Quelt/SwipeFinger.png
        Quelt/PrevLevelButton.png Quelt/NextLevelButton.png Quelt/EmergencyNextButton.png Quelt/NoConnectionIcon.png)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH}/${image} ${RESOURCES}/${image}
        RESULT_VARIABLE different)
    if(NOT different EQUAL 0)
        list(APPEND stale ${image})
    endif()
endforeach()
if(stale)
    message(FATAL_ERROR "committed art differs from what the tools make: ${stale} (run mosquito_make_debug_font "
        "mosquito_make_cursor_art and mosquito_make_game_ui_art, then commit the images)")
endif()
message(STATUS "the committed art matches the tools")
