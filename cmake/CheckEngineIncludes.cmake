# Fails when a file under ENGINES includes a platform/ header: engines reach
# the system only through sources/.
file(GLOB_RECURSE files ${ENGINES}/*.h ${ENGINES}/*.cpp)
foreach(file IN LISTS files)
  file(STRINGS ${file} platform_includes REGEX "#include \"platform/")
  if(platform_includes)
    message(FATAL_ERROR "${file} includes a platform header; engines use sources/ instead")
  endif()
endforeach()
