# Imported targets for libraries that ship no CMake package of their own.
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(Bullet REQUIRED)

add_library(strat_bullet INTERFACE)
target_include_directories(strat_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(strat_bullet INTERFACE ${BULLET_LIBRARIES})

# Recast/Detour: headers and libraries only, no package files; link order matters. Each piece
# is required so that a missing package fails at configure, not at link.
find_path(RECAST_INCLUDE_DIR DetourNavMesh.h PATH_SUFFIXES recastnavigation REQUIRED)
set(strat_recast_libs)
foreach(lib DetourCrowd DetourTileCache Detour Recast)
  find_library(RECAST_${lib}_LIBRARY ${lib} REQUIRED)
  list(APPEND strat_recast_libs ${RECAST_${lib}_LIBRARY})
endforeach()
add_library(strat_recast INTERFACE)
target_include_directories(strat_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
target_link_libraries(strat_recast INTERFACE ${strat_recast_libs})

pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)

# Component types register themselves from static initialisers: link the libraries whole so none is dropped.
function(strat_link_runtime target)
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,strat_game>")
endfunction()
