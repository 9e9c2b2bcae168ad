# Fails when the English translation lags behind the windows' texts: lupdate, run on the sources
# into a copy of the .ts, must find nothing new and nothing vanished, and every text must have
# its English.
#   cmake -DLUPDATE=<lupdate> -DTS=<.ts> -DSOURCES=<a;b;...> -DOPTIONS=<a;b;...> -DWORK=<dir> -P
file(MAKE_DIRECTORY ${WORK})
get_filename_component(name ${TS} NAME)
set(copy ${WORK}/${name})
configure_file(${TS} ${copy} COPYONLY)
execute_process(COMMAND ${LUPDATE} ${OPTIONS} ${SOURCES} -ts ${copy}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lupdate failed:\n${output}")
endif()
file(READ ${TS} committed)
file(READ ${copy} current)
if(NOT committed STREQUAL current)
  execute_process(COMMAND diff -u ${TS} ${copy} OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "${name} is out of date with the windows' texts (lupdate: ${output}). "
                      "Run 'cmake --build <build> --target update_translations', then give the "
                      "new texts their English:\n${difference}")
endif()
string(REGEX MATCHALL "<source>[^<]*</source>[ \n]*<translation( type=\"unfinished\")?>(</translation>)?"
       untranslated "${committed}")
set(missing "")
foreach(entry IN LISTS untranslated)
  if(entry MATCHES "unfinished" OR entry MATCHES "<translation></translation>$")
    string(APPEND missing "\n  ${entry}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "${name}: texts without an English translation:${missing}")
endif()
