# Makes DESTINATION hold exactly the modules that LIST (a default.txt) names,
# copied from SOURCE: listed modules are copied when they differ, and other
# modules left there by an earlier list are removed.
#   cmake -DLIST=... -DSOURCE=... -DDESTINATION=... -P CopyDefaultModules.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${LIST}" entries REGEX "^[^#].*")
file(GLOB present RELATIVE "${DESTINATION}" "${DESTINATION}/*.lid")
foreach(entry IN LISTS present)
  if(NOT entry IN_LIST entries)
    file(REMOVE "${DESTINATION}/${entry}")
  endif()
endforeach()
foreach(entry IN LISTS entries)
  file(COPY_FILE "${SOURCE}/${entry}" "${DESTINATION}/${entry}" ONLY_IF_DIFFERENT)
endforeach()
