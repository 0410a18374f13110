/* The flat 32-bit program image: linked at 0 and loaded by the stub at the
   start of its XMS block, with code and data selectors based there. The
   header in .text.entry comes first. */
ENTRY(dosx_header)

SECTIONS
{
  . = 0;
  .text : {
    KEEP(*(.text.entry))
    *(.text .text.*)
  }
  .rodata : ALIGN(16) { *(.rodata .rodata.*) }
  .init_array : ALIGN(4) {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
  }
  .fini_array : ALIGN(4) {
    __fini_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.fini_array.*)))
    KEEP(*(.fini_array))
    __fini_array_end = .;
  }
  .data : ALIGN(16) { *(.data .data.*) }
  .bss (NOLOAD) : ALIGN(16) {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
  .stack (NOLOAD) : ALIGN(16) {
    . += DEFINED(DOSX_STACK_SIZE) ? DOSX_STACK_SIZE : 0x40000;   /* --defsym=DOSX_STACK_SIZE=N */
    __stack_top = .;
  }
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
