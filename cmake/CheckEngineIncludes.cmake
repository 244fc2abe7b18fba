# Checks the arrows inside ENGINES (src/engines): no engine includes a
# platform/ header (engines reach the system only through sources/), and
# each engine folder uses only the folders below it:
#   fatformat/  (FAT entry formats)    nothing else
#   filetype/   (carving)              fatformat/
#   fat/ ntfs/ ext/                    fatformat/ filetype/
#   deep/                              fat/ ntfs/ filetype/ fatformat/, but not the factory
set(below_fatformat "fat/;ntfs/;ext/;filetype/;deep/;EngineFactory")
set(below_filetype "fat/;ntfs/;ext/;deep/;EngineFactory")
set(below_fat "ntfs/;ext/;deep/;EngineFactory")
set(below_ntfs "fat/;ext/;deep/;EngineFactory")
set(below_ext "fat/;ntfs/;deep/;EngineFactory")
set(below_deep "EngineFactory")

file(GLOB_RECURSE files ${ENGINES}/*.h ${ENGINES}/*.cpp)
foreach(file IN LISTS files)
  file(STRINGS ${file} platform_includes REGEX "#include \"platform/")
  if(platform_includes)
    message(FATAL_ERROR "${file} includes a platform header; engines use sources/ instead")
  endif()
  file(RELATIVE_PATH relative ${ENGINES} ${file})
  string(REGEX MATCH "^[a-z]+/" folder "${relative}")
  string(REPLACE "/" "" folder "${folder}")
  if(folder AND DEFINED below_${folder})
    foreach(upward IN LISTS below_${folder})
      file(STRINGS ${file} upward_includes REGEX "#include \"engines/${upward}")
      if(upward_includes)
        message(FATAL_ERROR "${file} includes engines/${upward}, which lies above ${folder}/")
      endif()
    endforeach()
  endif()
endforeach()
