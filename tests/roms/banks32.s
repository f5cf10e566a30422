; Two program banks (32 KB, mapper 0): the first must land at $8000-$BFFF
; and the second, which holds this code and the vectors, at $C000-$FFFF.
;
; Checks:
;   1  $8000 holds the first bank's opening text
;   2  $BFFC-$BFFF hold the first bank's closing bytes
;   3  code in the first bank runs (a subroutine at $8000-$BFFF returns its
;      mark)
;   4  $C000 holds the second bank's first byte (the SEI of the reset code)
;   5  the character data is placed: $0010 (tile 1 of table 0) reads $FF
;      and $1410 (the top row of 'A' in table 1) reads $38

.include "cartridge.inc"

INES_HEADER 2, 1, $00

.segment "BANK0"
bank0_text: .byte "FIRST BANK", 0
.proc bank0_routine
    lda #$B0
    rts
.endproc
    .res $3FFC - (* - bank0_text), $FF
bank0_end: .byte "END0"

.segment "CODE"

.proc reset
    RESET_PROLOGUE
    lda #CTRL_BG_1000
    sta PPUCTRL

    ; 1
    ldx #0
:   lda bank0_text, x
    cmp expected_text, x
    bne wrong1
    inx
    cpx #11
    bne :-
    beq check2
wrong1:
    ldx #1
    jsr fail
check2:
    lda $BFFC
    EXPECT_A 'E', 2
    lda $BFFF
    EXPECT_A '0', 2
    ; 3
    lda #0
    jsr bank0_routine
    EXPECT_A $B0, 3
    ; 4
    lda $C000
    EXPECT_A $78, 4
    ; 5
    PPU_READ $0010
    EXPECT_A $FF, 5
    PPU_READ $1410
    EXPECT_A $38, 5

    CLEAR_NAMETABLES
    PRINT 2, 2, title
    PRINT 2, 4, bank0_text
    PRINT 13, 4, at_8000
    LOAD_PALETTE palette
    SHOW_VERDICT MASK_BG
.endproc

IGNORE_NMI

.segment "RODATA"
palette:       PLAIN_PALETTE
expected_text: .byte "FIRST BANK", 0
title:         .asciiz "TWO PROGRAM BANKS, 32 KB"
at_8000:       .asciiz "AT $8000"

VECTORS nmi, reset

.segment "CHARS"
.include "chr.inc"
