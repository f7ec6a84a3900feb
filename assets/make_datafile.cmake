# Builds the embedded datafile: runs the generator, gathers its images into an
# Allegro datafile with `dat`, sorted by name and stripped of everything but
# the names, and turns that into C with `dat2c`.
#
#   cmake -DGENERATOR=... -DFONTS=... -DDAT=... -DDAT2C=... -DOUT=... -P make_datafile.cmake
foreach(var GENERATOR FONTS DAT DAT2C OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_datafile: ${var} is not set")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "make_datafile: `${ARGN}` failed (${rc}):\n${out}\n${err}")
  endif()
endfunction()

set(work "${OUT}/datafile-objects")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
run(${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 "${GENERATOR}" "${FONTS}" "${work}")

file(STRINGS "${work}/objects.txt" objects)
set(dat_file "${work}/data.dat")
foreach(type PAL BMP FONT)
  set(files "")
  foreach(entry ${objects})
    string(REPLACE " " ";" fields "${entry}")
    list(GET fields 0 object_type)
    list(GET fields 1 name)
    if(object_type STREQUAL type)
      list(APPEND files "${work}/${name}.bmp")
    endif()
  endforeach()
  run("${DAT}" -bpp 8 -c0 "${dat_file}" -a -t ${type} ${files})
endforeach()
foreach(entry ${objects})
  string(REPLACE " " ";" fields "${entry}")
  list(GET fields 1 name)
  run("${DAT}" -c0 "${dat_file}" "${name}_BMP" "NAME=${name}")
endforeach()
run("${DAT}" -c0 -s1 -n1 "${dat_file}")
run("${DAT2C}" -U -o "${work}/data.c" -h "${work}/data.h" -n datafile "${dat_file}")

# The constructor that hands the objects to Allegro keeps the program's name
# for it, and the header names the generated file by where it is included.
file(READ "${work}/data.c" source)
string(REPLACE "_construct_me" "datafile_construct" source "${source}")
# Allegro has a default_palette of its own.
string(REPLACE "default_palette" "datafile_default_palette" source "${source}")
string(REPLACE "${work}/" "" source "${source}")
string(REPLACE "#include <allegro/internal/aintern.h>"
  "#include <allegro/internal/aintern.h>\n#include \"video/data.h\"" source "${source}")
file(WRITE "${OUT}/video/data.c" "${source}")
file(READ "${work}/data.h" header)
string(REPLACE "${work}/" "" header "${header}")
string(REGEX REPLACE "_[A-Z0-9_]*_DATA_H" "QELVANE_VIDEO_DATA_H" header "${header}")
string(REPLACE "#define COUNT " "#define DATAFILE_OBJECT_COUNT " header "${header}")
file(WRITE "${OUT}/video/data.h" "${header}")
