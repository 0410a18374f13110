# NAME.EXE from a program linked with the extender's link.ld: the real-mode
# stub (nasm, flat binary) followed by the program's flat image, which begins
# with the extender's entry header. pack.sh refuses images with instructions
# the target processor lacks.
set(DOSX_DIR ${CMAKE_CURRENT_SOURCE_DIR}/extender)
set(DOS_LINK_SCRIPT ${DOSX_DIR}/link.ld)
file(GLOB DOSX_STUB_SOURCES CONFIGURE_DEPENDS ${DOSX_DIR}/*.inc ${DOSX_DIR}/stub.asm)
set(DOSX_STUB ${CMAKE_BINARY_DIR}/dosx_stub.bin)
add_custom_command(OUTPUT ${DOSX_STUB}
  COMMAND ${CMAKE_ASM_NASM_COMPILER} -f bin -I ${DOSX_DIR}/ ${DOSX_DIR}/stub.asm -o ${DOSX_STUB}
  DEPENDS ${DOSX_STUB_SOURCES} VERBATIM)
add_custom_target(dosx_stub DEPENDS ${DOSX_STUB})
add_library(dosx_entry OBJECT ${DOSX_DIR}/entry.asm)

function(dos_executable target exe)
  target_link_libraries(${target} PRIVATE dosx_entry)
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${DOS_LINK_SCRIPT})
  add_custom_command(OUTPUT ${exe}
    COMMAND ${DOSX_DIR}/pack.sh ${DOSX_STUB} $<TARGET_FILE:${target}> ${exe}
    DEPENDS ${target} ${DOSX_STUB} ${DOSX_DIR}/pack.sh VERBATIM)
  get_filename_component(name ${exe} NAME_WE)
  add_custom_target(${name}_exe ALL DEPENDS ${exe})
endfunction()
