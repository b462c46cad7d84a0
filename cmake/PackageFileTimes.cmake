# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE): the time that
# every file, folder and archive member of the package carries.
#
# CPack takes it from SOURCE_DATE_EPOCH. A packager or scripts/release may
# set that; otherwise it is the time of the newest entry of the Debian
# changelog, so that two builds of one source give the same package bytes
# whatever folder they are built in and whenever they are packed.

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  file(STRINGS "${CPACK_QUORLE_DEBIAN_CHANGELOG}" quorle_changelog_trailers REGEX "^ -- ")
  list(GET quorle_changelog_trailers 0 quorle_newest_trailer)
  # " -- name <address>  Tue, 15 Dec 2026 12:00:00 +0000": the date follows two spaces.
  string(REGEX REPLACE "^ -- .*>  " "" quorle_changelog_date "${quorle_newest_trailer}")
  execute_process(COMMAND date -d "${quorle_changelog_date}" +%s
    OUTPUT_VARIABLE quorle_changelog_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  set(ENV{SOURCE_DATE_EPOCH} ${quorle_changelog_epoch})
endif()
