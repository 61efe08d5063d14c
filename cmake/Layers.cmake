# The ladder: every library of the tree, bottom up, with the folder that
# declares it. A library links only libraries above it in this list (lower
# rungs), and its files include only headers of the libraries it links,
# directly or through them. The top-level CMakeLists adds the folders in this
# order; plenvue_library refuses a library missing from the list and a DEPS
# entry that names a library on its own rung or higher, and the layer check
# (scripts/checkLayers.py, run by ctest as layers.check) compares every
# #include of the tree with the same order.
#
# Adding a library: insert one line at the rung where everything it uses is
# below it, then declare it in its folder's CMakeLists with
#   plenvue_library(<name> DEPS <only the libraries it uses>)
# One folder holds one library and one library lies in one folder (its
# subfolders included, unless a subfolder is another library's folder, as
# engine/rendering/gl is): the folder a file stands in tells its rung. The
# layer check refuses a file outside its library's folder.
# Where a lower library has to call a higher one, do not move the higher one
# down: give the lower one a virtual operation, a delegate or a small
# interface that the higher one fills in.
set(PLENVUE_LADDER
    # library               folder
    plenvue_resources       resources            # compiled-in resource table
    plenvue_platform        platform             # the layer under everything
    vyr_system              engine/system        # fields, linkers, delegates, threads, timers, console
    vyr_math                engine/math
    vyr_core                engine/core          # XML model, colours, images, resource bases, files and ZIP
    vyr_spatial             engine/spatial
    vyr_scenegraph          engine/scenegraph    # scene nodes, bounding nodes, frustum
    vyr_rendering           engine/rendering     # renderer interface, buffers, render states, textures, fonts
    vyr_rendering_gl        engine/rendering/gl  # the OpenGL renderer
    vyr_windows             engine/windows       # engine windows, the GUI slot, the main loop
    vyr_mesh                engine/mesh
    vyr_storages            engine/storages      # mesh and particle-system storages
    vyr_gui                 engine/gui
    vyr_scene               engine/scene         # controller, cameras, effects, terrain, instance nodes
    vyr_editing             engine/editing
    vyr_manipulators        engine/manipulators
    vyr_modifiers           engine/modifiers     # the polyline and sculpt modifiers (manipulators)
    vyr_postprocessing      engine/postprocessing
    vyr_registration        engine/registration
    vyr_cad                 engine/cad
    plenvue_frame           app/frame
    plenvue_cases           app/cases
    plenvue_tools           app/tools
    plenvue_main            app/main             # the application object, the main window, program entry
)

# PLENVUE_LAYER_NAMES: the libraries in order; PLENVUE_LAYER_FOLDERS: their
# folders in the same order.
set(PLENVUE_LAYER_NAMES)
set(PLENVUE_LAYER_FOLDERS)
list(LENGTH PLENVUE_LADDER _n)
math(EXPR _last "${_n} - 1")
foreach(_i RANGE 0 ${_last} 2)
    math(EXPR _j "${_i} + 1")
    list(GET PLENVUE_LADDER ${_i} _name)
    list(GET PLENVUE_LADDER ${_j} _folder)
    list(APPEND PLENVUE_LAYER_NAMES ${_name})
    set(PLENVUE_LAYER_FOLDER_${_name} ${_folder})
    if(_folder IN_LIST PLENVUE_LAYER_FOLDERS)
        message(FATAL_ERROR "cmake/Layers.cmake: ${_folder} is the folder of two libraries")
    endif()
    list(APPEND PLENVUE_LAYER_FOLDERS ${_folder})
endforeach()

# Fails the configuration when target may not link dep: dep is one of the
# tree's libraries and not below target on the ladder.
function(plenvue_check_rung target)
    list(FIND PLENVUE_LAYER_NAMES ${target} own)
    if(own EQUAL -1)
        message(FATAL_ERROR "${target} is not on the ladder: add it to cmake/Layers.cmake")
    endif()
    foreach(dep ${ARGN})
        list(FIND PLENVUE_LAYER_NAMES ${dep} rung)
        if(NOT rung EQUAL -1 AND rung GREATER_EQUAL own)
            message(FATAL_ERROR "${target} may not link ${dep}: it is not below ${target} in cmake/Layers.cmake")
        endif()
    endforeach()
endfunction()

# Writes <build>/layers.txt at generation time: the ladder, and for each
# library and test program its folder, its sources and the libraries it
# links as the targets' own link properties say. scripts/checkLayers.py
# reads it.
function(plenvue_write_layer_manifest)
    get_property(programs GLOBAL PROPERTY PLENVUE_TEST_PROGRAMS)
    set(text "ladder ${PLENVUE_LAYER_NAMES}\nroot ${PROJECT_SOURCE_DIR}\n")
    foreach(target ${PLENVUE_LAYER_NAMES})
        if(NOT TARGET ${target})
            continue()
        endif()
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
            set(links "$<TARGET_PROPERTY:${target},INTERFACE_LINK_LIBRARIES>")
            set(sources "")
        else()
            set(links "$<TARGET_PROPERTY:${target},LINK_LIBRARIES>")
            set(sources "$<TARGET_PROPERTY:${target},SOURCES>")
        endif()
        string(APPEND text "library ${target}\nfolder ${PLENVUE_LAYER_FOLDER_${target}}\n"
            "links $<JOIN:${links}, >\nsources $<JOIN:${sources}, >\n")
    endforeach()
    foreach(program ${programs})
        get_target_property(owner ${program} PLENVUE_TESTED_LIBRARY)
        string(APPEND text "program ${program}\ntests ${owner}\n"
            "links $<JOIN:$<TARGET_PROPERTY:${program},LINK_LIBRARIES>, >\n"
            "sources $<JOIN:$<TARGET_PROPERTY:${program},SOURCES>, >\n")
    endforeach()
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layers.txt CONTENT "${text}")
endfunction()
