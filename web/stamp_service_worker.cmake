# Writes the site's service worker (SITE/sw.js) from web/sw.js with the list of the site's
# files and a hash of them, so that each new site is a new worker with a cache of its own:
#   cmake -DSITE=build/web/site -DSOURCE=web/sw.js -P web/stamp_service_worker.cmake
# The hash covers every file's name and bytes but the worker's own, in a fixed order.
if(NOT SITE OR NOT SOURCE)
  message(FATAL_ERROR "usage: cmake -DSITE=DIR -DSOURCE=web/sw.js -P stamp_service_worker.cmake")
endif()
file(GLOB_RECURSE files RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM files sw.js)
list(SORT files)
set(summary "")
set(names "")
foreach(file ${files})
  file(SHA256 ${SITE}/${file} digest)
  string(APPEND summary "${file} ${digest}\n")
  list(APPEND names "'${file}'")
endforeach()
string(SHA256 hash "${summary}")
# 16 hex digits: 64 bits tell two versions of the site apart.
string(SUBSTRING ${hash} 0 16 hash)
list(JOIN names ", " names)
file(READ ${SOURCE} worker)
string(REPLACE "@SITE_HASH@" ${hash} worker "${worker}")
string(REPLACE "@SITE_FILES@" "[${names}]" worker "${worker}")
file(WRITE ${SITE}/sw.js "${worker}")
