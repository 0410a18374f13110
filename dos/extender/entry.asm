; The first bytes of every program image: the header the stub reads (what to
; zero, where the stack ends, where to start) and the entry, which runs the
; runtime's start-up and gives its result to DOS.

bits 32
section .text.entry progbits alloc exec nowrite align=16

global dosx_header
extern dosrt_start
extern __bss_start, __bss_end, __stack_top

dosx_header:
        db      'VDX1'
        dd      dosx_entry
        dd      __bss_start
        dd      __bss_end
        dd      __stack_top
        times   32 - ($ - dosx_header) db 0

dosx_entry:
        call    dosrt_start
        mov     ah, 4Ch
        int     21h
