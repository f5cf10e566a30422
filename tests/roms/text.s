; Text in a name table, drawn with the font of the character data. The text
; goes to name table 1 ($2400) and a decoy to name table 0; the picture shows
; table 1 ($2000 bits 0-1 = 1), so a renderer that ignores the choice, or
; tables that mirror each other, show the decoy.
;
; Checks:
;   1  a line of text reads back from name table 1
;   2  writing name table 1 leaves name table 0 as it was
;   3  $3000 is memory of its own: a write there reads back and leaves
;      name table 0 alone

.include "cartridge.inc"

INES_HEADER 1, 1, $00

.segment "CODE"

.proc reset
    RESET_PROLOGUE
    START_SCREEN CTRL_BG_1000
    PRINT 8, 14, decoy

    PRINT_AT NAMETABLE1 + 32 * 3 + 10, title
    PRINT_AT NAMETABLE1 + 32 * 6 + 2, line1
    PRINT_AT NAMETABLE1 + 32 * 7 + 2, line2
    PRINT_AT NAMETABLE1 + 32 * 9 + 2, pangram1
    PRINT_AT NAMETABLE1 + 32 * 10 + 2, pangram2
    PRINT_AT NAMETABLE1 + 32 * 12 + 2, digits
    PRINT_AT NAMETABLE1 + 32 * 14 + 2, symbols1
    PRINT_AT NAMETABLE1 + 32 * 15 + 2, symbols2
    PRINT_AT NAMETABLE1 + 32 * 29, bottom

    ; 1
    SET_PPU_ADDR NAMETABLE1 + 32 * 9 + 2
    lda PPUDATA
    ldy #0
:   lda PPUDATA
    cmp pangram1, y
    bne wrong1
    iny
    cpy #pangram1_end - pangram1 - 1
    bne :-
    beq check2
wrong1:
    ldx #1
    jsr fail

    ; 2: the decoy's first letter is still there
check2:
    PPU_READ NAMETABLE0 + 32 * 14 + 8
    EXPECT_A 'W', 2

    ; 3
    SET_PPU_ADDR $3000 + 32 * 14 + 8
    lda #'#'
    sta PPUDATA
    PPU_READ $3000 + 32 * 14 + 8
    EXPECT_A '#', 3
    PPU_READ NAMETABLE0 + 32 * 14 + 8
    EXPECT_A 'W', 3

    LOAD_PALETTE palette
    lda #>(NAMETABLE1 + 32 * 26 + 2)
    ldx #<(NAMETABLE1 + 32 * 26 + 2)
    jsr report_at
    lda #CTRL_BG_1000 | 1
    sta PPUCTRL
    lda #MASK_BG
    sta PPUMASK
    jmp idle
.endproc

IGNORE_NMI

.segment "RODATA"
palette:  PLAIN_PALETTE
decoy:    .asciiz "WRONG NAME TABLE"
title:    .asciiz "NAME TABLE TEXT"
line1:    .asciiz "EVERY TILE HERE COMES FROM"
line2:    .asciiz "NAME TABLE 1 AT $2400."
pangram1: .asciiz "THE QUICK BROWN FOX JUMPS"
pangram1_end:
pangram2: .asciiz "OVER THE LAZY DOG."
digits:   .asciiz "0123456789"
symbols1: .byte "!", $22, "#$%&'()*+,-./:;<=>?@", 0
symbols2: .byte "[", $5C, "]^_", 0
bottom:   .asciiz "ROW 29 IS THE LAST ONE DRAWN...."

VECTORS nmi, reset

.segment "CHARS"
.include "chr.inc"
