# The download centre and the client as processes (centre_client_test.py, on the driver of
# programs_test.py): the "cd" mode, a refused package, workstations, exit statuses.
foreach(wm none openbox)
  foreach(walk centre-cd centre-refused client-network client-no-program client-no-descriptor)
    set(name Programs.${walk}.${wm})
    add_test(NAME ${name}
             COMMAND ${VEX_DEBIAN_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/centre_client_test.py --bin
                     $<TARGET_FILE_DIR:install_program> --source ${PROJECT_SOURCE_DIR} --wm ${wm} --work
                     ${CMAKE_CURRENT_BINARY_DIR} ${walk})
    set_tests_properties(${name} PROPERTIES LABELS process TIMEOUT 300)
  endforeach()
endforeach()
