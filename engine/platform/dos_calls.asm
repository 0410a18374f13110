; The DOS door's machine code: interrupt entry thunks that run C++ handlers,
; the far call that chains to a previous handler, and the software interrupts
; int 31h (DPMI) and int 21h (DOS) with a register block.
bits 32

%define THUNKS 8

section .text

; Entry thunk k: an interrupt (or the extender's Ctrl-C call) arrives with any
; DS/ES and the FPU in the interrupted code's state. Save all of it, load the
; program's data selector, clear DF, give the handler a 16-byte aligned stack,
; set the x87 as the start-up does (53-bit precision, to nearest, exceptions
; masked), call dos_thunk_handlers[k] and return with iretd. The EOI is the
; handler's.
%macro THUNK 1
dos_thunk%1:
    pushad
    push ds
    push es
    push fs
    push gs
    mov ax, [cs:dos_data_selector]
    mov ds, ax
    mov es, ax
    cld
    mov ebp, esp
    sub esp, 108
    and esp, -16
    fnsave [esp]
    fldcw [handler_fpu_control]
    call [dos_thunk_handlers + 4 * %1]
    frstor [esp]
    mov esp, ebp
    pop gs
    pop fs
    pop es
    pop ds
    popad
    iretd
%endmacro

%assign k 0
%rep THUNKS
THUNK k
%assign k k + 1
%endrep

; void dos_chain(const void* far_pointer): runs an interrupt handler found in
; a vector (offset dword, selector word) as if the interrupt had called it.
global dos_chain
dos_chain:
    mov eax, [esp + 4]
    pushfd
    call far dword [eax]
    ret

; void dos_int31(DosRegs*), void dos_int21(DosRegs*): load eax, ebx, ecx,
; edx, esi, edi from the block (ES = DS for ES:EDI pointers), raise the
; interrupt, store the six registers and the flags back.
%macro SOFTINT 2
global %1
%1:
    push ebp
    push ebx
    push esi
    push edi
    push es
    mov ebp, [esp + 24]
    push ebp
    mov eax, [ebp + 0]
    mov ebx, [ebp + 4]
    mov ecx, [ebp + 8]
    mov edx, [ebp + 12]
    mov esi, [ebp + 16]
    mov edi, [ebp + 20]
    push ds
    pop es
    int %2
    pushfd
    push eax
    mov eax, [esp + 8]
    mov [eax + 4], ebx
    mov [eax + 8], ecx
    mov [eax + 12], edx
    mov [eax + 16], esi
    mov [eax + 20], edi
    pop dword [eax + 0]
    pop dword [eax + 24]
    add esp, 4
    pop es
    pop edi
    pop esi
    pop ebx
    pop ebp
    ret
%endmacro

SOFTINT dos_int31, 31h
SOFTINT dos_int21, 21h

section .rodata
handler_fpu_control:
    dw 027Fh
global dos_thunk_entries
dos_thunk_entries:
%assign k 0
%rep THUNKS
    dd dos_thunk %+ k
%assign k k + 1
%endrep

section .data
global dos_thunk_handlers, dos_data_selector
dos_thunk_handlers:
    times THUNKS dd 0
dos_data_selector:
    dw 0
