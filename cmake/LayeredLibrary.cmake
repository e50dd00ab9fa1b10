# A library made of layers, one object library per sub-folder, each of which
# may include the headers of its own folder and of the folders below it only.
# The compiler enforces it: each layer compiles against a tree of its own in
# the build folder, whose include/<name>/<folder> and src/<folder> are links
# to the folders it may see. An include relative to the including file
# ("../color/x.h") is found beside that file whatever the include folders
# are, so each layer's build also runs scripts/check-layers.sh over its
# folder, which reads every include form.

# Links link to target when target exists and link does not yet.
function(cvrn_link_folder target link)
  if(NOT IS_DIRECTORY ${target} OR EXISTS ${link} OR IS_SYMLINK ${link})
    return()
  endif()
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${target} ${link} SYMBOLIC)
endfunction()

# The tree at tree that shows the public and private headers of folders.
function(cvrn_layer_tree name tree)
  foreach(folder ${ARGN})
    cvrn_link_folder(${CMAKE_CURRENT_SOURCE_DIR}/include/${name}/${folder} ${tree}/include/${name}/${folder})
    cvrn_link_folder(${CMAKE_CURRENT_SOURCE_DIR}/src/${folder} ${tree}/src/${folder})
  endforeach()
  file(MAKE_DIRECTORY ${tree}/include ${tree}/src)
endfunction()

# Object libraries <name>_<layer> from src/<layer>/*.cpp in the order given,
# lowest first, each linking the one below it; the static library <name>
# holds them all and shows the whole of include/ to its users.
function(cvrn_layered_library name)
  add_library(${name} STATIC)
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  set(below "")
  set(visible "")
  foreach(layer ${ARGN})
    list(APPEND visible ${layer})
    set(tree ${CMAKE_CURRENT_BINARY_DIR}/layers/${layer})
    cvrn_layer_tree(${name} ${tree} ${visible})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/${layer}/*.cpp)
    add_library(${name}_${layer} OBJECT ${sources})
    cvrn_use_prefix_header(${name}_${layer} library)
    target_include_directories(${name}_${layer} PRIVATE ${tree}/include ${tree}/src)
    target_link_libraries(${name}_${layer} PUBLIC ${below})
    # Linked directly, an object library's objects become part of the library.
    target_link_libraries(${name} PRIVATE ${name}_${layer})
    set(below ${name}_${layer})

    file(GLOB_RECURSE files CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/src/${layer}/*
      ${CMAKE_CURRENT_SOURCE_DIR}/include/${name}/${layer}/*)
    set(stamp ${tree}/includes-checked)
    add_custom_command(OUTPUT ${stamp}
      COMMAND bash scripts/check-layers.sh ${layer}
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${files} ${PROJECT_SOURCE_DIR}/scripts/check-layers.sh ${CMAKE_CURRENT_LIST_FILE}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      COMMENT "Checking that the includes of ${name}/${layer} run down its layers"
      VERBATIM)
    add_custom_target(${name}_${layer}_includes DEPENDS ${stamp})
    add_dependencies(${name}_${layer} ${name}_${layer}_includes)
  endforeach()
endfunction()

# Lets source, a file of layer, include the public headers of the folders
# named after it, which lie above the layer. scripts/check-layers.sh reads
# these calls as its list of allowed upward includes.
function(cvrn_layer_reaches_up name layer source)
  set(tree ${CMAKE_CURRENT_BINARY_DIR}/layers/${layer}/reach/${source})
  foreach(folder ${ARGN})
    cvrn_link_folder(${CMAKE_CURRENT_SOURCE_DIR}/include/${name}/${folder} ${tree}/${name}/${folder})
  endforeach()
  set_property(SOURCE ${source} TARGET_DIRECTORY ${name}_${layer} APPEND PROPERTY INCLUDE_DIRECTORIES ${tree})
endfunction()
