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
    canvas2d/clipped_primitives.cpp canvas2d/drawing_passes.cpp canvas2d/plane_primitives.cpp
    canvas2d/solid_faces.cpp canvas2d/solid_outlines.cpp canvas2d/text_drawing.cpp
    convert/collars.cpp convert/conveyance_conversion.cpp convert/duct_helpers.cpp
    convert/duct_junctions.cpp convert/duct_shapes.cpp convert/equipment_conversion.cpp
    convert/equipment_made_parts.cpp convert/figure_primitives.cpp convert/kosho_label_converter.cpp
    convert/kosho_part_labels.cpp convert/label_templates.cpp convert/parametric_parts.cpp
    convert/part_attributes.cpp convert/part_structures.cpp convert/placement_frames.cpp
    convert/port_records.cpp convert/region_boxes.cpp convert/route_annotations.cpp
    convert/route_building.cpp convert/route_fittings.cpp convert/scene_setup.cpp
    convert/service_groups.cpp convert/sleeves.cpp convert/solid_handover.cpp
    convert/startup_info.cpp convert/steel_sections.cpp convert/support_bases.cpp
    convert_arch_elec/auto_arch_sections.cpp convert_arch_elec/auto_arch_system.cpp
    convert_arch_elec/auto_arch_transfer.cpp convert_arch_elec/brep_difference.cpp
    convert_arch_elec/member_frames.cpp convert_arch_elec/shaped_holes.cpp
    convert_arch_elec/slab_rebuild.cpp convert_arch_elec/slab_regions.cpp
    convert_arch_elec/tray_rungs.cpp convert_arch_elec/wall_rebuild.cpp
    document/document_file.cpp document/drawing_file.cpp document/drawing_version.cpp
    document/older_drawing_services.cpp document/rubber.cpp
    entitygeom/transform.cpp entitygeom/window_test.cpp
    geometry/body_contact.cpp geometry/circle_rect.cpp geometry/clip.cpp
    geometry/connection_mesh.cpp geometry/connection_path.cpp geometry/outline_rows.cpp
    geometry/plane2d.cpp geometry/projected_circle.cpp geometry/section_generators.cpp
    geometry/section_mesh.cpp geometry/section_mesh_edges.cpp geometry/space3d.cpp
    geometry/tessellate.cpp geometry/vector.cpp
    interference/check_groups.cpp interference/element_names.cpp interference/element_test.cpp
    interference/facet_kernel.cpp interference/pair_loops.cpp interference/rect_circle_tests.cpp
    interference/result_record.cpp interference/row_curve.cpp interference/row_facets.cpp
    interference/row_line.cpp interference/row_point.cpp interference/row_sheet.cpp
    interference/row_swept.cpp interference/sleeve_tests.cpp interference/volume_overlap.cpp
    parts/conveyance_helpers.cpp parts/geometry_helpers.cpp parts/part_directions.cpp
    parts/part_primitives.cpp parts/pipe_connections.cpp parts/port_table.cpp parts/route_links.cpp
    parts/system_numbers.cpp parts/update_index_command.cpp
    handover/conveyance_tables.cpp handover/core_tables.cpp handover/material_classes.cpp
    platform/shared_process_data.cpp
    render3d/gpu_recording.cpp render3d/render_frame.cpp render3d/render_shaders.cpp
    render3d/render_view_property.cpp render3d/shading_services.cpp render3d/shading_surfaces.cpp
    render3d/shading_swept.cpp render3d/shading_texts.cpp
    store/Db0698_read_db_value.cpp store/class_table.cpp store/dump_records.cpp store/lzhuf_pack.cpp
    store/real_text.cpp store/value_handlers_blocks.cpp
    tests/app/duct_run_placement_end_to_end_test.cpp tests/app/interference_check_test.cpp
    tests/app/joint_solids_end_to_end_test.cpp tests/app/naro_view_test.cpp
    tests/app/read_drawing_test.cpp tests/app/read_into_links_test.cpp
    tests/app/request_link_program_test.cpp tests/app/request_link_test.cpp
    tests/app/route_solids_end_to_end_test.cpp tests/app/window_program_test.cpp
    tests/entitygeom/text_geometry_test.cpp
    tests/commands/run_command_step_test.cpp
    tests/convert/cable_ways_test.cpp tests/convert/dimensions_test.cpp
    tests/convert/duct_shapes_test.cpp tests/convert/electric_conversion_test.cpp
    tests/convert/equipment_conversion_test.cpp tests/convert/mapped_parts_test.cpp
    tests/convert/parametric_parts_test.cpp tests/convert/part_attributes_test.cpp
    tests/convert/placement_frames_test.cpp tests/convert/port_records_test.cpp
    tests/convert/region_boxes_test.cpp tests/convert/route_annotations_test.cpp
    tests/convert/route_fittings_test.cpp tests/convert/route_labels_test.cpp
    tests/convert/route_sections_test.cpp tests/convert/route_split_wiring_test.cpp
    tests/convert/section_marks_test.cpp tests/convert/service_groups_test.cpp
    tests/convert/sleeves_test.cpp tests/convert/solid_handover_test.cpp
    tests/convert/standard_parts_test.cpp tests/convert/steel_sections_test.cpp
    tests/convert/support_bases_test.cpp
    tests/convert_arch_elec/auto_arch_outlines_test.cpp
    tests/convert_arch_elec/auto_arch_sections_test.cpp
    tests/convert_arch_elec/auto_arch_transfer_test.cpp
    tests/convert_arch_elec/member_builders_test.cpp
    tests/convert_arch_elec/opening_editor_test.cpp tests/convert_arch_elec/outline_faces_test.cpp
    tests/convert_arch_elec/outline_tests_test.cpp
    tests/document/drawing_file_test.cpp tests/document/journal_file_test.cpp
    tests/document/part_shapes_test.cpp tests/document/pick_search_test.cpp
    tests/document/rubber_test.cpp tests/document/view_list_test.cpp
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
    tests/handover/core_tables_test.cpp tests/handover/figure_props_test.cpp
    tests/render3d/shading_services_test.cpp tests/render3d/shading_surfaces_test.cpp
    tests/render3d/shading_swept_test.cpp
    tests/store/read_failure_test.cpp tests/store/value_records_test.cpp
    tests/tools/cable_ways_test.cpp tests/tools/electric_components_test.cpp tests/tools/member_volume_test.cpp
    tests/tools/shaped_holes_test.cpp tests/tools/slab_members_test.cpp tests/tools/slab_rebuild_test.cpp
    tests/tools/vrml_solid_sense_test.cpp tests/tools/wall_rebuild_test.cpp
    tests/tools/write_vrml_command_test.cpp)
