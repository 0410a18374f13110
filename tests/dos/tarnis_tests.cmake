# TARNIS.EXE's DOSBox tests against the native build on the emulated PC;
# included from tests/dos/CMakeLists.txt: the missing files, the keys during
# the decode and scene 1, the whole show with the Sound Blaster 16 and the
# soundtrack through every card DOSBox has, with the 8-bit and mono switches
# (these play minutes of the show; DOSBox takes a core and the checks another).
add_test(NAME dos_tarnis_missing_files
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/tarnis_missing.sh ${VEDA_DOS_BUILD} $<TARGET_FILE:tarnis> ${VEDA_CONTENT})
set_tests_properties(dos_tarnis_missing_files PROPERTIES LABELS dos TIMEOUT 480)
foreach(case key:decode key:scene1 show sound:sb2 sound:sbpro2:/m sound:gus:/8 sound:sb16:/8/m)
  string(REGEX REPLACE "[:/]+" "_" name ${case})
  add_test(NAME dos_tarnis_${name}
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/tarnis_show.py ${case} ${VEDA_DOS_BUILD} $<TARGET_FILE:tarnis>
            ${VEDA_CONTENT})
  set_tests_properties(dos_tarnis_${name} PROPERTIES LABELS dos TIMEOUT 900 PROCESSORS 2)
endforeach()
