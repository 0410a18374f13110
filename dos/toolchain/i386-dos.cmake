# CMake toolchain of the 32-bit protected-mode DOS build: clang and ld.lld 14
# for a Pentium-class processor without cmov, freestanding, over the headers of
# a scratch sysroot (sysroot.sh) and compiler-rt builtins free of cmov and SSE.
#   cmake -S dos -B build/dos -DCMAKE_TOOLCHAIN_FILE=dos/toolchain/i386-dos.cmake
# VEDA_DOS_SYSROOT (default: BUILD/sysroot) is made on first use.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_ASM_NASM_COMPILER nasm)
set(CMAKE_LINKER ld.lld)
set(CMAKE_AR llvm-ar)
set(CMAKE_RANLIB llvm-ranlib)
set(CMAKE_OBJCOPY llvm-objcopy)
set(CMAKE_OBJDUMP llvm-objdump)

# Compiler checks compile only: nothing links without the program's runtime.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VEDA_DOS_SYSROOT)

if(NOT VEDA_DOS_SYSROOT)
  set(VEDA_DOS_SYSROOT ${CMAKE_BINARY_DIR}/sysroot CACHE PATH "Scratch sysroot of the DOS build (made by sysroot.sh)")
endif()
if(NOT EXISTS ${VEDA_DOS_SYSROOT}/.complete)
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/sysroot.sh ${VEDA_DOS_SYSROOT} RESULT_VARIABLE sysroot_result)
  if(NOT sysroot_result EQUAL 0)
    message(FATAL_ERROR "dos/toolchain/sysroot.sh ${VEDA_DOS_SYSROOT} failed")
  endif()
endif()

foreach(lang c c++)
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/flags.sh ${VEDA_DOS_SYSROOT} ${lang}
    OUTPUT_VARIABLE flags_${lang} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(CMAKE_C_FLAGS_INIT "${flags_c}")
set(CMAKE_CXX_FLAGS_INIT "${flags_c++}")
# -O2 comes with the flags: the build types add nothing (no -g: the image is flat).
foreach(lang C CXX)
  foreach(type DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
    set(CMAKE_${lang}_FLAGS_${type}_INIT "")
  endforeach()
endforeach()
set(CMAKE_ASM_NASM_OBJECT_FORMAT elf32)

# The compiler-rt builtins the program may link (64-bit division and the like).
set(VEDA_DOS_BUILTINS ${VEDA_DOS_SYSROOT}/lib/libbuiltins.a)

# Host headers and libraries are not the target's.
set(CMAKE_FIND_ROOT_PATH ${VEDA_DOS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
