; VIDMODE.COM: prints the BIOS video mode (int 10h AH=0Fh) as two hex digits
; and CR LF, so a test sees the display a program left behind.
; Build: nasm -f bin vidmode.asm -o VIDMODE.COM
        org     100h
        mov     ah, 0Fh
        int     10h
        mov     bl, al
        shr     al, 4
        call    digit
        mov     al, bl
        and     al, 0Fh
        call    digit
        mov     dl, 13
        mov     ah, 02h
        int     21h
        mov     dl, 10
        int     21h
        mov     ax, 4C00h
        int     21h
digit:  add     al, '0'
        cmp     al, '9'
        jbe     .out
        add     al, 'A' - '0' - 10
.out:   mov     dl, al
        mov     ah, 02h
        int     21h
        ret
