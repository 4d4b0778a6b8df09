# Starts the real program under the offscreen platform, lets it draw, saves
# what it drew and closes it like a user; the exit code must be 0.
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{ZORVIK_TEST_SCREENSHOT} ${OUT})
set(ENV{ZORVIK_TEST_SCREENSHOT_DELAY_MS} 300)
set(ENV{ZORVIK_TEST_CLOSE_AFTER_MS} 3000)
file(REMOVE ${OUT})
execute_process(COMMAND ${HOST} --no-elevate RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "zorvik_vpn exited with ${rc}")
endif()
if(NOT EXISTS ${OUT})
    message(FATAL_ERROR "zorvik_vpn drew no frame")
endif()
