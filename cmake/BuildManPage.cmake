# cmake -DSCDOC=... -DGZIP=... -DEPOCH=... -DSOURCE=page.1.scd -DPAGE=page.1 -P BuildManPage.cmake
# Writes PAGE from the scdoc SOURCE and PAGE.gz beside it; a failed step leaves neither behind.
set(ENV{SOURCE_DATE_EPOCH} "${EPOCH}")
execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_FILE ${PAGE}.part
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  file(REMOVE ${PAGE}.part ${PAGE} ${PAGE}.gz)
  message(FATAL_ERROR "scdoc failed on ${SOURCE}: ${errors}")
endif()
file(RENAME ${PAGE}.part ${PAGE})
# -n: no name and no time stamp inside, so the same page always compresses to the same bytes.
execute_process(COMMAND ${GZIP} -9 -n -c ${PAGE} OUTPUT_FILE ${PAGE}.gz.part RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${PAGE}.gz.part ${PAGE} ${PAGE}.gz)
  message(FATAL_ERROR "gzip failed on ${PAGE}")
endif()
file(RENAME ${PAGE}.gz.part ${PAGE}.gz)
