# Build step: the manual page and the bash, zsh and fish completions, printed by the built program from its own command
# table, so they cannot drift from what the commands accept. The page is compressed as man reads it.
# In: PROGRAM, OUT (folder).
# Sanitizer builds run the program here too; what the process leaves at exit is no finding of this step.
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
execute_process(COMMAND "${PROGRAM}" manual OUTPUT_FILE "${OUT}/lumiroll.1" RESULT_VARIABLE manual)
foreach(shell bash zsh fish)
  execute_process(COMMAND "${PROGRAM}" completion ${shell} OUTPUT_FILE "${OUT}/lumiroll.${shell}" RESULT_VARIABLE completion)
  if(NOT completion EQUAL 0)
    message(FATAL_ERROR "lumiroll completion ${shell} failed (${completion})")
  endif()
endforeach()
if(NOT manual EQUAL 0)
  message(FATAL_ERROR "lumiroll manual failed (${manual})")
endif()
execute_process(COMMAND gzip -9 -n -c INPUT_FILE "${OUT}/lumiroll.1" OUTPUT_FILE "${OUT}/lumiroll.1.gz"
                RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
  message(FATAL_ERROR "gzip of the manual page failed")
endif()
