; Ends the emulated program on one of the processor's messages, five frames
; in, chosen by the joypad: A held runs opcode $02, which the processor does
; not list; B held runs SBC in decimal mode; nothing held runs ADC in decimal
; mode. Until then it counts frames at $0310, so a test can see it ran.

.include "cartridge.inc"

INES_HEADER 1, 1, $00

FRAMES = $0310

.segment "CODE"

.proc reset
    RESET_PROLOGUE
:   jsr wait_vblank
    inc FRAMES
    lda FRAMES
    cmp #5
    bne :-
    STROBE_JOYPAD
    lda JOY1
    and #1
    bne unlisted
    lda JOY1
    and #1
    bne decimal_sbc
    sed
    adc #1
    jmp idle
decimal_sbc:
    sed
    sbc #1
    jmp idle
unlisted:
    .byte $02
    jmp idle
.endproc

IGNORE_NMI

VECTORS nmi, reset

.segment "CHARS"
.include "chr.inc"
