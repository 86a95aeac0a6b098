# The page's script checked as JavaScript: node's syntax check of every script of the
# web page, its test, its benchmark and its picture, and eslint's rules
# (src/web/eslint.config.mjs) on them. Skipped, saying why, where node or eslint is missing.
# Run as: cmake -DSOURCE_DIR=... -DMODULES=... -P html_lint.cmake
set(scripts src/web/viewer.js tests/html_pages.js tests/html_repack.js bench/html_first_frame.js doc/render-page.js)
find_program(NODE node)
if(NOT NODE)
  message("html lint skipped: node is not installed (.ci/run installs it)")
  return()
endif()
foreach(script ${scripts})
  execute_process(COMMAND ${NODE} --check ${SOURCE_DIR}/${script} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${script} is not valid JavaScript")
  endif()
endforeach()
set(eslint ${MODULES}/.bin/eslint)
if(NOT EXISTS ${eslint})
  message("html lint skipped: eslint is not installed (npm install --prefix ~/.cache/zerb "
          "eslint; .ci/run does); node's syntax check passed")
  return()
endif()
execute_process(COMMAND ${NODE} ${eslint} -c src/web/eslint.config.mjs ${scripts}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "eslint found faults in the scripts")
endif()
