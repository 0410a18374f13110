# build/dos as a folder DOSBox (or a DOS PC) runs the productions from: the
# content pack's files, a vmode.cfg with a mode DOSBox's VESA BIOS offers and
# a ready dosbox.conf that mounts the folder as C:.
set(VEDA_CONTENT_DIR ${VEDA_ROOT}/build/content CACHE PATH "The native build's content pack")
set(VEDA_DOS_CONTENT thx.mp3 thx1.bmp thx2.bmp CACHE STRING "Content files copied beside the executables")

set(copied "")
foreach(file ${VEDA_DOS_CONTENT})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${VEDA_CONTENT_DIR}/${file} ${CMAKE_BINARY_DIR}/${file}
    DEPENDS ${VEDA_CONTENT_DIR}/${file} VERBATIM)
  list(APPEND copied ${CMAKE_BINARY_DIR}/${file})
endforeach()

# The content pack's vmode.cfg names the emulated PC's 640x480x32 mode (12Bh);
# DOSBox's S3 BIOS numbers it 112h. Pixel doubling as in the pack.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/vmode.cfg
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/vmodecfg.sh 0x112 640 480 32 1 ${CMAKE_BINARY_DIR}/vmode.cfg
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/vmodecfg.sh VERBATIM)

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/dosbox.conf.in ${CMAKE_BINARY_DIR}/dosbox.conf @ONLY)
add_custom_target(showfolder ALL DEPENDS ${copied} ${CMAKE_BINARY_DIR}/vmode.cfg)
