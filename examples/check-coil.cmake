# Runs the README's --simplify example on a short coil: examples/make-coil.py writes
# it, zerb simplifies it, and standard error says how many dots stayed.
#   cmake -DPYTHON=... -DZERB=... -DSCRIPT=.../make-coil.py -DWORK=dir -P check-coil.cmake
execute_process(COMMAND ${PYTHON} ${SCRIPT} 3000 OUTPUT_FILE ${WORK}/coil.zrb
  RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "make-coil.py failed: ${made}")
endif()
execute_process(COMMAND ${ZERB} /qt --pov37 --standalone --simplify 0.002 -i ${WORK}/coil.zrb
  -o ${WORK}/coil.pov ERROR_VARIABLE said RESULT_VARIABLE code)
# A turn of 1,000 dots keeps 116, as the million dots of the README keep 116,001.
set(expected "zerb: simplified 3000 dots to 349 (TOL 0.002)\n")
if(NOT code EQUAL 0 OR NOT said STREQUAL expected)
  message(FATAL_ERROR "zerb exited with ${code} and said: ${said}")
endif()
