; A real-mode probe of the DOS state the extender must leave as it found it:
; IRQ 0's vector, the video mode, a checksum of the whole IVT, the PIC masks, XMS free memory,
; the A20 state, and whether the BIOS tick runs at 18.2 Hz (cycles per tick by
; rdtsc, which DOSBox counts in emulated cycles; meaningful with fixed cycles).
; nasm -f bin probe.asm -o PROBE.COM
bits 16
org 100h
        mov     si, s_ivt08
        call    str
        xor     ax, ax
        mov     es, ax
        mov     ax, [es:08h*4+2]
        call    hex4
        mov     al, ':'
        call    chr
        mov     ax, [es:08h*4]
        call    hex4
        mov     si, s_sum
        call    str
        xor     bx, bx                  ; IVT checksum (rotate and add)
        xor     dx, dx
.sum:   rol     dx, 1
        add     dx, [es:bx]
        add     bx, 2
        cmp     bx, 400h
        jb      .sum
        mov     ax, dx
        call    hex4
        mov     si, s_mode
        call    str
        mov     ah, 0Fh
        int     10h
        call    hex2
        mov     si, s_masks
        call    str
        in      al, 21h
        call    hex2
        mov     al, ' '
        call    chr
        in      al, 0A1h
        call    hex2
        mov     ax, 4300h
        int     2Fh
        cmp     al, 80h
        jne     .noxms
        mov     ax, 4310h
        int     2Fh
        mov     [xms], bx
        mov     [xms+2], es
        mov     si, s_xms
        call    str
        mov     ah, 08h
        call    far [xms]
        mov     [kb], ax
        mov     ax, dx
        call    hex4
        mov     si, s_a20
        call    str
        mov     ah, 07h
        call    far [xms]
        call    hex4
.noxms: ; BIOS tick: cycles over 4 ticks
        xor     ax, ax
        mov     es, ax
        sti
        mov     ax, [es:46Ch]
.w0:    cmp     ax, [es:46Ch]
        je      .w0
        rdtsc
        mov     [t0], eax
        mov     [t0+4], edx
        mov     cx, 4
.w1:    mov     ax, [es:46Ch]
.w2:    cmp     ax, [es:46Ch]
        je      .w2
        loop    .w1
        rdtsc
        sub     eax, [t0]
        sbb     edx, [t0+4]
        mov     si, s_slow
        or      edx, edx                ; (cycles=max rescales the count)
        jnz     .rate
        shr     eax, 2
        mov     ebx, eax
        cmp     ebx, [min_tick]
        jb      .rate
        cmp     ebx, [max_tick]
        ja      .rate
        mov     si, s_ok
.rate:  call    str
        mov     si, s_crlf
        call    str
        mov     ax, 4C00h
        int     21h

str:    lodsb
        or      al, al
        jz      .done
        call    chr
        jmp     str
.done:  ret
chr:    push    ax
        push    dx
        mov     dl, al
        mov     ah, 02h
        int     21h
        pop     dx
        pop     ax
        ret
hex4:   push    ax
        mov     al, ah
        call    hex2
        pop     ax
hex2:   push    ax
        shr     al, 4
        call    hex1
        pop     ax
hex1:   push    ax
        and     al, 0Fh
        add     al, '0'
        cmp     al, '9'
        jbe     .p
        add     al, 7
.p:     call    chr
        pop     ax
        ret

; 18.2 Hz at cycles=fixed 100000 is 5.49 M cycles per tick; 1 kHz would be 0.1 M.
min_tick: dd 4500000
max_tick: dd 6500000
s_ivt08: db 'ivt08=', 0
s_sum:   db ' ivtsum=', 0
s_mode:  db ' mode=', 0
s_masks: db ' picmasks=', 0
s_xms:   db ' xmsfree=', 0
s_a20:   db ' a20=', 0
s_ok:    db ' tick=18.2Hz', 0
s_slow:  db ' tick=WRONG', 0
s_crlf:  db 13, 10, 0
xms:     dd 0
kb:      dw 0
t0:      dq 0
