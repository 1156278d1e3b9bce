# Writes the site's service worker (SITE/sw.js) from web/sw.js with the list of the site's
# files and a hash of them, so that each new site is a new worker with a cache of its own:
#   cmake -DSITE=build/web/site -DSOURCE=web/sw.js -DFILES=index.html,style.css,... -P web/stamp_service_worker.cmake
# FILES names the site's files (the worker's own apart), so a file an older build left in SITE
# is neither kept nor counted. The hash covers every file's name and bytes, in a fixed order.
if(NOT SITE OR NOT SOURCE OR NOT FILES)
  message(FATAL_ERROR "usage: cmake -DSITE=DIR -DSOURCE=web/sw.js -DFILES=a,b,... -P stamp_service_worker.cmake")
endif()
string(REPLACE "," ";" files "${FILES}")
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
foreach(mark "@SITE_HASH@" "/* @SITE_FILES@ */ []")
  string(FIND "${worker}" "${mark}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${SOURCE}: no ${mark} to write the site's files into")
  endif()
endforeach()
string(REPLACE "@SITE_HASH@" ${hash} worker "${worker}")
string(REPLACE "/* @SITE_FILES@ */ []" "[${names}]" worker "${worker}")
file(WRITE ${SITE}/sw.js "${worker}")
