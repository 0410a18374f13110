; dosx: the real-mode stub of every veda DOS executable and the resident
; extender it leaves below 1 MB. The file is an MZ program; the 32-bit program
; image (linked at 0 with link.ld) is appended to it. Start-up checks the
; machine, loads the image into one locked XMS block, remaps the PICs, switches
; to protected mode and jumps to the image's entry. The rest of this segment
; serves the program: mode switches, interrupt reflection, int 21h/31h, faults
; and the restore of DOS's state at exit.
;
; Build: nasm -f bin -I dos/extender/ stub.asm -o dosx_stub.bin

%include "defs.inc"

[bits 16]
section mz start=0
        db      'MZ'
        dw      STUB_FILE_SIZE % 512            ; bytes in the last page
        dw      (STUB_FILE_SIZE + 511) / 512    ; pages
        dw      0                               ; relocations
        dw      2                               ; header paragraphs
        dw      STUB_EXTRA_PARAS                ; min extra paragraphs
        dw      STUB_EXTRA_PARAS                ; max extra paragraphs
        dw      0                               ; SS
        dw      rmstack_top                     ; SP
        dw      0                               ; checksum
        dw      start                           ; IP
        dw      0                               ; CS
        dw      1Ch                             ; relocation table
        dw      0                               ; overlay
        times   32 - ($ - $$) db 0

section code follows=mz vstart=0
code_start:

%include "startup.inc"
%include "tables.inc"
%include "switch.inc"
%include "irq.inc"
%include "dpmi.inc"
%include "dos21.inc"
%include "heap.inc"
%include "fault.inc"
%include "leave.inc"
%include "text.inc"
%include "data.inc"

code_end:
CODE_SIZE equ code_end - code_start
STUB_FILE_SIZE equ 32 + CODE_SIZE

absolute CODE_SIZE
%include "bss.inc"
bss_end:
STUB_EXTRA_PARAS equ (bss_end - CODE_SIZE + 15) / 16
STUB_PARAS equ (bss_end + 15) / 16
