# build/dos as a folder DOSBox (or a DOS PC) runs the productions from: the
# content pack's files, a vmode.cfg with a mode DOSBox's VESA BIOS offers and
# a ready dosbox.conf that mounts the folder as C:.
# make dos makes the pack before it configures this build.
set(VEDA_CONTENT_DIR ${VEDA_ROOT}/build/content CACHE PATH "The native build's content pack")
file(GLOB content_files RELATIVE ${VEDA_CONTENT_DIR} CONFIGURE_DEPENDS ${VEDA_CONTENT_DIR}/*.*)
list(REMOVE_ITEM content_files vmode.cfg)
list(FILTER content_files EXCLUDE REGEX "^\\.") # the pack's build stamp
if(NOT content_files)
  message(WARNING "no content pack in ${VEDA_CONTENT_DIR}: make it with the native build (make dos does)")
endif()

set(copied "")
foreach(file ${content_files})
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
