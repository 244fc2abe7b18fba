# Packs the staged skin folder into one zip archive.
# Run as: cmake -DSTAGE=<folder> -DOUTPUT=<zip> -P PackSkin.cmake
file(GLOB_RECURSE files RELATIVE "${STAGE}" "${STAGE}/*")
list(SORT files)
file(REMOVE "${OUTPUT}")
# Relative paths become the entry names, so the archive is made from inside
# the staged folder.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -DOUT=${OUTPUT} "-DFILES=${files}" -P "${CMAKE_CURRENT_LIST_DIR}/ArchiveFiles.cmake"
  WORKING_DIRECTORY "${STAGE}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "packing the skin failed")
endif()
