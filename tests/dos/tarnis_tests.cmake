# TARNIS.EXE's DOSBox tests (label dos) against the native build on the
# emulated PC; included from tests/dos/CMakeLists.txt.
if(TARGET tarnis)
  add_test(NAME dos_tarnis_missing_files
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/tarnis_missing.sh ${VEDA_DOS_BUILD} $<TARGET_FILE:tarnis> ${VEDA_CONTENT})
  set_tests_properties(dos_tarnis_missing_files PROPERTIES LABELS dos TIMEOUT 480)
  # The whole show with the Sound Blaster 16; keys during the decode and scene 1;
  # the soundtrack through every card DOSBox has, with the 8-bit and mono switches.
  foreach(case show key:decode key:scene1 sound:sb2 sound:sbpro2:/m sound:gus:/8 sound:sb16:/8/m)
    string(REGEX REPLACE "[:/]+" "_" name ${case})
    add_test(NAME dos_tarnis_${name}
      COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/tarnis_show.py ${case} ${VEDA_DOS_BUILD} $<TARGET_FILE:tarnis>
              ${VEDA_CONTENT})
    set_tests_properties(dos_tarnis_${name} PROPERTIES LABELS dos TIMEOUT 900)
  endforeach()
endif()
