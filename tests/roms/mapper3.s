; A mapper-3 cartridge (byte 6 = $30) with one program bank and two banks of
; character data. The one program bank must appear at both $8000 and $C000;
; only the second character bank is placed, and writing to $8000, which
; selects a bank on such a board, switches nothing here.
;
; The first character bank is filled with $AA: text drawn from it would show
; as stripes.
;
; Checks:
;   1  $8000-$80FF equal $C000-$C0FF
;   2  the vectors read the same at $BFFA-$BFFF as at $FFFA-$FFFF
;   3  $0010 reads $FF and $1410 reads $38 (second bank), not $AA
;   4  after writes of 0 and 1 to $8000, $8000 and the pattern tables are
;      unchanged

.include "cartridge.inc"

INES_HEADER 1, 2, $30

.segment "CODE"

.proc reset
    RESET_PROLOGUE
    lda #CTRL_BG_1000
    sta PPUCTRL

    ; 1
    ldx #0
:   lda $8000, x
    cmp $C000, x
    bne wrong1
    inx
    bne :-
    beq check2
wrong1:
    ldx #1
    jsr fail
check2:
    ldx #5
:   lda $BFFA, x
    cmp $FFFA, x
    beq :+
    ldx #2
    jsr fail
    ldx #0
:   dex
    bpl :--
    ; 3
    jsr check_chr
    ; 4
    lda $8000
    sta tmp
    lda #0
    sta $8000
    lda #1
    sta $8000
    lda $8000
    cmp tmp
    beq :+
    ldx #4
    jsr fail
:   jsr check_chr

    CLEAR_NAMETABLES
    PRINT 2, 2, title
    PRINT 2, 4, line
    LOAD_PALETTE palette
    SHOW_VERDICT MASK_BG
.endproc

.proc check_chr
    PPU_READ $0010
    EXPECT_A $FF, 3
    PPU_READ $1410
    EXPECT_A $38, 3
    rts
.endproc

IGNORE_NMI

.segment "RODATA"
palette: PLAIN_PALETTE
title:   .asciiz "MAPPER 3, TWO CHARACTER BANKS"
line:    .asciiz "THIS TEXT COMES FROM BANK 2"

VECTORS nmi, reset

.segment "CHARS0"
    .res $2000, $AA

.segment "CHARS1"
.include "chr.inc"
