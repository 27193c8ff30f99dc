# Build step: the manual page and the bash completion, printed by the built program from its own command
# table, so they cannot drift from what the commands accept. The page is compressed as man reads it.
# In: PROGRAM, OUT (folder).
# Sanitizer builds run the program here too; what the process leaves at exit is no finding of this step.
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
execute_process(COMMAND "${PROGRAM}" manual OUTPUT_FILE "${OUT}/lumiroll.1" RESULT_VARIABLE manual)
execute_process(COMMAND "${PROGRAM}" completion bash OUTPUT_FILE "${OUT}/lumiroll.bash" RESULT_VARIABLE completion)
if(NOT manual EQUAL 0 OR NOT completion EQUAL 0)
  message(FATAL_ERROR "lumiroll manual / completion bash failed (${manual}, ${completion})")
endif()
execute_process(COMMAND gzip -9 -n -c INPUT_FILE "${OUT}/lumiroll.1" OUTPUT_FILE "${OUT}/lumiroll.1.gz"
                RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
  message(FATAL_ERROR "gzip of the manual page failed")
endif()
