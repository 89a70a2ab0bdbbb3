# Batched ("unity") compilation of a target's sources.
#
# A test file spends most of its compile time in the GoogleTest and standard
# headers and in the template copies every file emits again; compiling eight
# files as one shares that work (about three times faster, measured on the
# test folders). CMake's own UNITY_BUILD writes absolute include paths into
# its batch files, so a checkout in another folder can never reuse a compiler
# cache entry; these batch files include their sources by a path relative to
# the batch file, which is the same in every checkout.
#
# Files batched together share one translation unit: names in their
# anonymous namespaces must differ. A file that cannot share (it defines
# something another file also defines on purpose) is listed in
# VT_UNITY_ALONE and compiled on its own.
option(VT_UNITY "Compile test sources in batches" ON)
set(VT_UNITY_BATCH 8 CACHE STRING "Sources per batch")

function(vt_unity target)
  if(NOT VT_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(batchable)
  foreach(src ${sources})
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${source_dir})
    get_filename_component(ext ${abs} LAST_EXT)
    get_source_file_property(alone ${abs} VT_UNITY_ALONE)
    if(ext STREQUAL ".cpp" AND NOT alone)
      list(APPEND batchable ${abs})
    endif()
  endforeach()
  list(SORT batchable)
  list(LENGTH batchable count)
  if(count LESS 2)
    return()
  endif()

  set(dir ${CMAKE_CURRENT_BINARY_DIR}/unity/${target})
  set(index 0)
  set(batch_files)
  while(index LESS count)
    math(EXPR last "${index} + ${VT_UNITY_BATCH} - 1")
    if(last GREATER_EQUAL count)
      math(EXPR last "${count} - 1")
    endif()
    math(EXPR number "${index} / ${VT_UNITY_BATCH}")
    set(content "// Generated: compiles these sources as one unit.\n")
    foreach(i RANGE ${index} ${last})
      list(GET batchable ${i} src)
      file(RELATIVE_PATH rel ${dir} ${src})
      string(APPEND content "#include \"${rel}\"\n")
      set_source_files_properties(${src} PROPERTIES HEADER_FILE_ONLY ON)
    endforeach()
    set(batch ${dir}/batch_${number}.cpp)
    # Written only when its text changes, so a configure run does not make
    # every batch out of date.
    file(CONFIGURE OUTPUT ${batch} CONTENT "${content}" @ONLY)
    list(APPEND batch_files ${batch})
    math(EXPR index "${last} + 1")
  endwhile()
  target_sources(${target} PRIVATE ${batch_files})
  # g++ takes a type from an anonymous namespace in an included .cpp file for
  # one declared in a header, and warns that it is used across units.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
