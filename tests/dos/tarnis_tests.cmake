# TARNIS.EXE's DOSBox tests (label dos) against the native build on the
# emulated PC; included from tests/dos/CMakeLists.txt.
if(TARGET tarnis)
  add_test(NAME dos_tarnis_missing_files
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/tarnis_missing.sh ${VEDA_DOS_BUILD} $<TARGET_FILE:tarnis> ${VEDA_CONTENT})
  set_tests_properties(dos_tarnis_missing_files PROPERTIES LABELS dos TIMEOUT 480)
endif()
