# The level maps (assets/levels/*.txt) turned into their rooms' instance
# lists: make_levels.py copies the game's description to
# <build>/generated/description with each map's room in place of the
# description's own file, checking every map against the rooms' code tables.
# The room codes, the art and gamepack read that copy. Included from
# game/CMakeLists.txt, whose room codes come first in the build.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(VT_LEVELS_DESCRIPTION ${CMAKE_BINARY_DIR}/generated/description)
set(VT_LEVELS_STAMP ${CMAKE_BINARY_DIR}/generated/description.stamp)
file(GLOB VT_LEVEL_MAPS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/levels/*.txt)
file(GLOB_RECURSE VT_LEVELS_INPUTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/game/*)
file(GLOB VT_LEVEL_TABLES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/rooms/tables/*.md)
add_custom_command(
  OUTPUT ${VT_LEVELS_STAMP}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/assets/levels/make_levels.py
          ${PROJECT_SOURCE_DIR}/assets/game ${PROJECT_SOURCE_DIR}/assets/rooms/tables
          ${PROJECT_SOURCE_DIR}/assets/levels ${VT_LEVELS_DESCRIPTION}
  COMMAND ${CMAKE_COMMAND} -E touch ${VT_LEVELS_STAMP}
  DEPENDS ${PROJECT_SOURCE_DIR}/assets/levels/make_levels.py
          ${PROJECT_SOURCE_DIR}/assets/rooms/make_room_code.py
          ${VT_LEVEL_MAPS} ${VT_LEVELS_INPUTS} ${VT_LEVEL_TABLES}
  COMMENT "Writing the level rooms from their maps"
  VERBATIM)
add_custom_target(level_rooms DEPENDS ${VT_LEVELS_STAMP})
