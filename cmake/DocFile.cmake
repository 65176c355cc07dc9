# Build step for an installed document, run with cmake -P:
#   -DINPUT=<file> -DGZIP=<gzip>                 writes <file>.gz
#   -DINPUT=<page.scd> -DOUTPUT=<page> -DSCDOC=<scdoc> -DEPOCH=<seconds> -DGZIP=<gzip>
#                                                writes the roff page and <page>.gz
# The page is dated EPOCH and gzip stores no name or time, so the same sources
# give the same bytes.
if(SCDOC)
  set(ENV{SOURCE_DATE_EPOCH} "${EPOCH}")
  execute_process(COMMAND ${SCDOC} INPUT_FILE ${INPUT} OUTPUT_FILE ${OUTPUT}.tmp
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    file(REMOVE ${OUTPUT}.tmp)
    message(FATAL_ERROR "scdoc failed on ${INPUT}")
  endif()
  file(RENAME ${OUTPUT}.tmp ${OUTPUT})
else()
  set(OUTPUT ${INPUT})
endif()

execute_process(COMMAND ${GZIP} -9 -n -c ${OUTPUT} OUTPUT_FILE ${OUTPUT}.gz.tmp
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT}.gz.tmp)
  message(FATAL_ERROR "gzip failed on ${OUTPUT}")
endif()
file(RENAME ${OUTPUT}.gz.tmp ${OUTPUT}.gz)
