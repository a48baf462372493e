# The layers of src/ call one way: host -> frontend -> formats -> display -> platform. A source
# file may include headers of its own layer and of the layers below it, never of one above.
# The host's rooms are layers of their own. Every source file lies in a layer's folder.
#   cmake -DSOURCE_DIR=<dir> -P check_layers.cmake
set(layers platform display formats frontend host/common host/png host/scale host/decode host/recognition host/verdict
           host/picture host/make host/library host/pool host/options host/browse host/show host/run host/cli)  # lowest first

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(faults 0)
foreach(source IN LISTS sources)
  string(REGEX MATCH "^host/[^/]+|^[^/]+" own_layer "${source}")
  list(FIND layers "${own_layer}" own_rank)
  if(own_rank LESS 0)
    message("${source} lies in no layer")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^/\"]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    string(REGEX MATCH "^host/[^/]+|^[^/]+" used_layer "${header}")
    list(FIND layers "${used_layer}" used_rank)
    if(used_rank GREATER own_rank)
      message("${source} includes ${header}: ${own_layer} lies below ${used_layer}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
list(LENGTH sources count)
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) against the layers in ${count} files")
endif()
message("${count} files, every include points down or within its layer")
