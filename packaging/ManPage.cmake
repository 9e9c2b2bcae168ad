# Writes one manual page from its template (cmake -P, at build time). With PROGRAM, the program's
# own --help text, in English, becomes the synopsis, so the page lists exactly the options the
# program takes. With GZIP, the page is compressed as Debian wants (-n: no name or time stamp).
#
#   cmake -DTEMPLATE=x.1.in -DOUTPUT=x.1 [-DPROGRAM=path] [-DGZIP=gzip] -DVERSION=v -DDATE=d
#         -DUDEV_RULES=path -P ManPage.cmake
set(PALVEK_HELP "")
if(PROGRAM)
  set(ENV{LC_ALL} C)
  set(ENV{LANG} C)
  set(ENV{PALVEK_LANG} en)
  execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR help STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} --help failed (${status})")
  endif()
  # Shown verbatim in a no-fill block: escape roff's backslash, minus signs, and control
  # characters at the start of a line.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REPLACE "-" "\\-" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(REGEX REPLACE "\n$" "" help "${help}")
  set(PALVEK_HELP "${help}")
endif()
set(PALVEK_VERSION "${VERSION}")
set(PALVEK_MAN_DATE "${DATE}")
string(REPLACE "-" "\\-" PALVEK_UDEV_RULES "${UDEV_RULES}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
if(GZIP)
  execute_process(COMMAND ${GZIP} -9nf ${OUTPUT} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${GZIP} ${OUTPUT} failed")
  endif()
endif()
