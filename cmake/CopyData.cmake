# Copies config.ini and Languages/ beside the executables, where the program
# looks for them first. Run as: cmake -DSRC=<data dir> -DDST=<build dir> -P CopyData.cmake
if(EXISTS "${SRC}/config.ini")
  file(COPY "${SRC}/config.ini" DESTINATION "${DST}")
endif()
if(IS_DIRECTORY "${SRC}/Languages")
  file(COPY "${SRC}/Languages" DESTINATION "${DST}")
endif()
