# Helper of PackSkin.cmake: zips FILES (relative to the working folder) into OUT.
file(ARCHIVE_CREATE OUTPUT "${OUT}" PATHS ${FILES} FORMAT zip MTIME "2024-01-01 00:00:00 UTC")
