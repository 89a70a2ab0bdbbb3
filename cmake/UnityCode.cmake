# Batched ("unity") compilation of the engine's, the game's and the tools'
# sources (the tests use cmake/Unity.cmake).
#
# A source spends most of its compile time in the standard, GoogleTest and
# engine headers and in the template copies every file emits again;
# compiling several files of one folder as one unit shares that work (about
# three times faster on the test folders, two on the engine's). CMake's own
# UNITY_BUILD writes absolute include paths into its batch files, so a
# checkout in another folder can never reuse a compiler cache entry; these
# batch files include their sources by a path relative to the batch file,
# which is the same in every checkout.
#
# Batches never cross a folder: a file shares its unit only with its
# neighbours, whose authors see it. What a file declares for itself (names in
# its anonymous namespace, `static` functions, constants, macros it leaves
# defined) reaches the files after it in its batch, where two files' helpers
# of one name would clash, or worse become overloads of each other.
# tools/checks/check_unity_names.py groups each folder's sources at configure
# time so that no two that declare the same such name share a batch, and
# checks each batch again before it compiles (a name added since the grouping
# fails the build, and configuring again batches the files apart). A file
# that cannot share at all (it brings macros such as Xlib's, or clashes with
# a header another file includes) is listed in VT_UNITY_ALONE and compiled on
# its own.
option(VT_UNITY_CODE "Compile the engine, game and tools sources in batches" OFF)
set(VT_UNITY_CODE_BATCH 8 CACHE STRING "Sources per batch")
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(VT_UNITY_CHECK ${CMAKE_CURRENT_LIST_DIR}/../tools/checks/check_unity_names.py)

# vt_unity_code(target [BATCH n]): n sources per batch (VT_UNITY_CODE_BATCH by
# default).
function(vt_unity_code target)
  if(NOT VT_UNITY_CODE)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "BATCH" "")
  set(batch_size ${VT_UNITY_CODE_BATCH})
  if(arg_BATCH)
    set(batch_size ${arg_BATCH})
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(batchable)
  foreach(src ${sources})
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${source_dir})
    get_filename_component(ext ${abs} LAST_EXT)
    get_source_file_property(alone ${abs} VT_UNITY_ALONE)
    get_source_file_property(generated ${abs} GENERATED)
    if(ext STREQUAL ".cpp" AND NOT alone AND NOT generated)
      list(APPEND batchable ${abs})
    endif()
  endforeach()
  list(SORT batchable)
  list(LENGTH batchable count)
  if(count LESS 2)
    return()
  endif()
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${VT_UNITY_CHECK} --group ${batch_size} ${batchable}
    OUTPUT_VARIABLE grouping
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Batching the sources of ${target} failed")
  endif()
  string(STRIP "${grouping}" grouping)
  string(REPLACE "\n" ";" batches "${grouping}")

  set(dir ${CMAKE_CURRENT_BINARY_DIR}/unity/${target})
  set(batch_files)
  set(previous_folder "")
  foreach(batch ${batches})
    string(REPLACE "," ";" members "${batch}")
    list(LENGTH members size)
    if(size LESS 2)
      continue()
    endif()
    # Named after the folder, relative to the project, and a number.
    list(GET members 0 first)
    get_filename_component(folder ${first} DIRECTORY)
    if(NOT folder STREQUAL previous_folder)
      set(number 0)
      set(previous_folder ${folder})
    endif()
    file(RELATIVE_PATH folder_name ${PROJECT_SOURCE_DIR} ${folder})
    string(REPLACE "/" "_" name "${folder_name}_${number}")
    math(EXPR number "${number} + 1")
    set(content "// Generated: compiles these sources as one unit.\n")
    foreach(src ${members})
      file(RELATIVE_PATH rel ${dir} ${src})
      string(APPEND content "#include \"${rel}\"\n")
      set_source_files_properties(${src} PROPERTIES HEADER_FILE_ONLY ON)
    endforeach()
    set(batch_file ${dir}/${name}.cpp)
    # Written only when its text changes, so a configure run does not make
    # every batch out of date.
    file(CONFIGURE OUTPUT ${batch_file} CONTENT "${content}" @ONLY)
    # The batch is checked again whenever one of its sources changes, before
    # it compiles: a name added since the grouping fails the build.
    set(stamp ${dir}/${name}.names)
    add_custom_command(OUTPUT ${stamp}
      COMMAND Python3::Interpreter ${VT_UNITY_CHECK} --stamp ${stamp} ${members}
      DEPENDS ${VT_UNITY_CHECK} ${members}
      COMMENT "Checking the file-local names of ${name}"
      VERBATIM)
    set_source_files_properties(${batch_file} PROPERTIES OBJECT_DEPENDS ${stamp})
    list(APPEND batch_files ${batch_file} ${stamp})
  endforeach()
  if(NOT batch_files)
    return()
  endif()
  target_sources(${target} PRIVATE ${batch_files})
  # g++ takes a type from an anonymous namespace in an included .cpp file for
  # one declared in a header, and warns that it is used across units.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# vt_unity_generated(target BATCH n SOURCES ...): batches of n of sources a
# generator writes at build time (so the name check cannot read them when
# configuring). Only for generators whose files define nothing of their own
# beyond uniquely named functions, such as the rooms' creation codes; each
# batch compiles after its sources are written.
function(vt_unity_generated target)
  if(NOT VT_UNITY_CODE)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "BATCH;NAME" "SOURCES")
  set(sources ${arg_SOURCES})
  list(SORT sources)
  list(LENGTH sources count)
  if(count LESS 2)
    return()
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/unity/${target})
  set(index 0)
  while(index LESS count)
    math(EXPR last "${index} + ${arg_BATCH} - 1")
    if(last GREATER_EQUAL count)
      math(EXPR last "${count} - 1")
    endif()
    math(EXPR number "${index} / ${arg_BATCH}")
    set(content "// Generated: compiles these sources as one unit.\n")
    set(members)
    foreach(i RANGE ${index} ${last})
      list(GET sources ${i} src)
      file(RELATIVE_PATH rel ${dir} ${src})
      string(APPEND content "#include \"${rel}\"\n")
      list(APPEND members ${src})
    endforeach()
    set_source_files_properties(${members} PROPERTIES HEADER_FILE_ONLY ON)
    set(batch_file ${dir}/${arg_NAME}_${number}.cpp)
    file(CONFIGURE OUTPUT ${batch_file} CONTENT "${content}" @ONLY)
    set_source_files_properties(${batch_file} PROPERTIES OBJECT_DEPENDS "${members}")
    target_sources(${target} PRIVATE ${batch_file})
    math(EXPR index "${last} + 1")
  endwhile()
endfunction()
