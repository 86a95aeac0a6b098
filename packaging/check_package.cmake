# Builds the Debian package from a finished build folder into a scratch folder and
# checks its contents: cmake -DBUILD_DIR=... -DWORK_DIR=... -DVERSION=... -P this file.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

execute_process(
  COMMAND cpack -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${out}")
endif()
file(GLOB debs ${WORK_DIR}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package, found: ${debs}")
endif()

execute_process(COMMAND dpkg-deb -c ${debs} RESULT_VARIABLE rc OUTPUT_VARIABLE listing)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -c failed")
endif()
foreach(wanted
    "./usr/bin/zerb"
    "./usr/share/man/man1/zerb.1.gz"
    "./usr/share/doc/zerb/README.md"
    "./usr/share/doc/zerb/LICENSE"
    "./usr/share/doc/zerb/copyright"
    "./usr/share/doc/zerb/changelog.gz"
    "./usr/share/doc/zerb/examples/short_chain.zrb")
  string(FIND "${listing}" " ${wanted}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${wanted} missing from the package:\n${listing}")
  endif()
endforeach()
# Built with OpenVDB: the level-set module, where the program looks for it.
if(SOLID_MODULE)
  string(FIND "${listing}" " ./usr/lib/zerb/modules/zerb-level-set.so\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the level-set module is missing from the package:\n${listing}")
  endif()
endif()
# The binary must be executable; nothing may land outside /usr.
string(REGEX MATCH "-rwxr-xr-x[^\n]* \\./usr/bin/zerb\n" executable "${listing}")
if(NOT executable)
  message(FATAL_ERROR "./usr/bin/zerb is not mode 755:\n${listing}")
endif()
string(REGEX MATCHALL " \\./[^\n]*" paths "${listing}")
foreach(path ${paths})
  if(NOT path MATCHES "^ \\./(usr/.*)?$")
    message(FATAL_ERROR "unexpected path in the package:${path}")
  endif()
endforeach()

foreach(field Package Version Depends Maintainer)
  execute_process(COMMAND dpkg-deb -f ${debs} ${field} OUTPUT_VARIABLE value
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(control_${field} "${value}")
endforeach()
if(NOT control_Package STREQUAL "zerb" OR NOT control_Version STREQUAL "${VERSION}")
  message(FATAL_ERROR "control says ${control_Package} ${control_Version}")
endif()
if(NOT control_Depends MATCHES "libc6" OR NOT control_Depends MATCHES "libstdc\\+\\+6")
  message(FATAL_ERROR "Depends lacks the C or C++ runtime: ${control_Depends}")
endif()
if(control_Maintainer STREQUAL "")
  message(FATAL_ERROR "no Maintainer field")
endif()

# The packaged program runs: with no arguments it prints its usage and succeeds.
execute_process(COMMAND dpkg-deb -x ${debs} ${WORK_DIR}/root RESULT_VARIABLE rc)
execute_process(COMMAND ${WORK_DIR}/root/usr/bin/zerb
                RESULT_VARIABLE rc OUTPUT_VARIABLE usage)
if(NOT rc EQUAL 0 OR NOT usage MATCHES "Syntax: ZERB \\[options\\]")
  message(FATAL_ERROR "the packaged zerb did not print its usage (exit ${rc}):\n${usage}")
endif()

# The packaged program and its manual page name the version the package has.
execute_process(COMMAND ${WORK_DIR}/root/usr/bin/zerb --version
                RESULT_VARIABLE rc OUTPUT_VARIABLE version_line)
if(NOT rc EQUAL 0 OR NOT version_line STREQUAL "zerb ${VERSION}\n")
  message(FATAL_ERROR "the packaged zerb --version says (exit ${rc}): ${version_line}")
endif()
# The packaged program finds its level-set module and writes a level set.
if(SOLID_MODULE)
  file(WRITE ${WORK_DIR}/dots.zrb "0 0 0 1\n2 0 0 0.5\n")
  execute_process(COMMAND ${WORK_DIR}/root/usr/bin/zerb /qt -i dots.zrb -o s.vdb --vdb
                  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK_DIR}/s.vdb)
    message(FATAL_ERROR "the packaged zerb --vdb failed (exit ${rc}):\n${out}")
  endif()
  if(NOT control_Depends MATCHES "libopenvdb")
    message(FATAL_ERROR "Depends lacks OpenVDB's library: ${control_Depends}")
  endif()
endif()
# Built with meshoptimizer: the packaged program writes a compressed GLB.
if(COMPRESS)
  file(WRITE ${WORK_DIR}/dots.zrb "0 0 0 1\n2 0 0 0.5\n")
  execute_process(COMMAND ${WORK_DIR}/root/usr/bin/zerb /qt -i dots.zrb -o c.glb --glb --compress
                  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK_DIR}/c.glb)
    message(FATAL_ERROR "the packaged zerb --glb --compress failed (exit ${rc}):\n${out}")
  endif()
  if(NOT control_Depends MATCHES "libmeshoptimizer")
    message(FATAL_ERROR "Depends lacks meshoptimizer's library: ${control_Depends}")
  endif()
endif()
execute_process(COMMAND gzip -dc ${WORK_DIR}/root/usr/share/man/man1/zerb.1.gz
                RESULT_VARIABLE rc OUTPUT_VARIABLE man_page)
string(REGEX MATCH "\n\\.TH ZERB 1 \"[^\"]*\" \"zerb ([^\"]*)\"" th "${man_page}")
if(NOT rc EQUAL 0 OR NOT CMAKE_MATCH_1 STREQUAL "${VERSION}")
  message(FATAL_ERROR "the manual page's title line does not name version ${VERSION}: ${th}")
endif()

# Everything the installed README links to is installed beside it.
set(doc ${WORK_DIR}/root/usr/share/doc/zerb)
file(READ ${doc}/README.md readme)
# Brackets group list items in CMake: mark each link's start, then drop them.
string(REPLACE "](" "<link>" readme "${readme}")
string(REGEX REPLACE "[][]" "" readme "${readme}")
string(REGEX MATCHALL "<link>[^)# ;]+" links "${readme}")
foreach(link ${links})
  string(SUBSTRING "${link}" 6 -1 target)
  if(target MATCHES "^[a-z]+:")
    continue()
  endif()
  if(NOT EXISTS ${doc}/${target})
    message(FATAL_ERROR "the README links to ${target}, which the package lacks")
  endif()
endforeach()

# The copyright file is Debian's machine-readable format and carries the licence.
file(READ ${doc}/copyright copyright)
if(NOT copyright MATCHES "^Format: https://www\\.debian\\.org/doc/packaging-manuals/copyright-format/1\\.0/\n"
   OR NOT copyright MATCHES "\nFiles: \\*\nCopyright: [0-9]+ [^\n]+\nLicense: Expat\n"
   OR NOT copyright MATCHES " THE SOFTWARE IS PROVIDED \"AS IS\"")
  message(FATAL_ERROR "copyright is not the machine-readable MIT notice:\n${copyright}")
endif()

# The changelog's newest entry is this version, signed by the Maintainer.
execute_process(COMMAND gzip -dc ${doc}/changelog.gz RESULT_VARIABLE rc OUTPUT_VARIABLE changelog)
string(REGEX MATCH "^zerb \\(([^)]*)\\) " head "${changelog}")
if(NOT rc EQUAL 0 OR NOT CMAKE_MATCH_1 STREQUAL "${VERSION}")
  message(FATAL_ERROR "changelog.gz does not open with version ${VERSION}:\n${changelog}")
endif()
string(FIND "${changelog}" "\n -- ${control_Maintainer}  " signed)
if(signed EQUAL -1)
  message(FATAL_ERROR "changelog.gz is not signed by ${control_Maintainer}:\n${changelog}")
endif()

# Debian's own check, where it is installed: no error.
find_program(LINTIAN lintian)
if(LINTIAN)
  execute_process(COMMAND ${LINTIAN} --tag-display-limit 0 ${debs}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE report ERROR_VARIABLE report)
  if(report MATCHES "(^|\n)E: ")
    message(FATAL_ERROR "lintian reports errors:\n${report}")
  endif()
else()
  message(STATUS "lintian is not installed; the package was not checked by it")
endif()
