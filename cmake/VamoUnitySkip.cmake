# The files the batched build (a unity build, cmake/Vamo.cmake) compiles
# alone, relative to the source folder: each defines a file-local name
# (anonymous namespace, static) that another file of its library or test
# program defines too, so the two cannot share a compile; and the boolean
# difference (CGAL: a compile of minutes, whose headers stay out of its
# neighbours'). A new file whose local names clash with a neighbour's in a
# batch fails to compile there ("redefinition of ..."): add it here, or
# give its helper a name of its own.
set(VAMO_UNITY_SKIP
    app/interference_check.cpp app/qt_window_system.cpp app/read_drawing.cpp app/store_copy.cpp
    app/vrml_export.cpp
    convert_arch_elec/brep_difference.cpp
    interference/check_groups.cpp interference/element_names.cpp interference/element_test.cpp
    interference/facet_kernel.cpp interference/pair_loops.cpp interference/rect_circle_tests.cpp
    interference/result_record.cpp interference/row_curve.cpp interference/row_facets.cpp
    interference/row_line.cpp interference/row_point.cpp interference/row_sheet.cpp
    interference/row_swept.cpp interference/sleeve_tests.cpp interference/volume_overlap.cpp
    parts/conveyance_helpers.cpp parts/geometry_helpers.cpp parts/part_directions.cpp
    parts/part_primitives.cpp parts/pipe_connections.cpp parts/port_table.cpp parts/route_links.cpp
    parts/system_numbers.cpp parts/update_index_command.cpp
    tests/app/duct_run_placement_end_to_end_test.cpp tests/app/interference_check_test.cpp
    tests/app/joint_solids_end_to_end_test.cpp tests/app/naro_view_test.cpp
    tests/app/read_drawing_test.cpp tests/app/read_into_links_test.cpp
    tests/app/request_link_program_test.cpp tests/app/request_link_test.cpp
    tests/app/route_solids_end_to_end_test.cpp tests/app/window_program_test.cpp
    tests/commands/run_command_step_test.cpp
    tests/interference/cylinder_box_test.cpp tests/interference/cylinder_volume_test.cpp
    tests/interference/element_test_test.cpp tests/interference/entity_test_test.cpp
    tests/interference/pair_loops_test.cpp tests/interference/row_curve_test.cpp
    tests/interference/row_disc_test.cpp tests/interference/row_facets_test.cpp
    tests/interference/row_fan_polygon_test.cpp tests/interference/row_line_test.cpp
    tests/interference/row_point_test.cpp tests/interference/row_sheet_test.cpp
    tests/interference/row_swept_test.cpp tests/interference/row_transition_test.cpp
    tests/interference/sleeve_tests_test.cpp tests/interference/straight_tests_test.cpp
    tests/interference/volume_overlap_test.cpp
    tests/parts/part_frames_test.cpp tests/parts/route_links_test.cpp
    tests/parts/user_part_library_test.cpp
    tests/tools/cable_ways_test.cpp tests/tools/electric_components_test.cpp tests/tools/member_volume_test.cpp
    tests/tools/shaped_holes_test.cpp tests/tools/slab_members_test.cpp tests/tools/slab_rebuild_test.cpp
    tests/tools/vrml_solid_sense_test.cpp tests/tools/wall_rebuild_test.cpp
    tests/tools/write_vrml_command_test.cpp)
