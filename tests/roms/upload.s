; A cartridge without character data: it uploads its 8 KB of tiles through
; $2006/$2007, reads them back, exercises the palette's transparent group and
; the data port's step of 32, and then writes the palette, which rebuilds the
; tile cache from the uploaded tiles.
;
; Checks:
;   1  the 8 KB read back through $2007 (first read discarded) match
;   2  after $21 is written at $3F10, $3F00 reads $21
;   3  ... and still $21 after $05 is written at $3F00 ($3F10 is the master)
;   4  an ordinary entry ($3F11) reads back what was written
;   5  tiles written down a column with the step of 32 read back along it

.include "cartridge.inc"

INES_HEADER 1, 0, $00

COLUMN = NAMETABLE0 + 32 * 4 + 28
COLUMN_LENGTH = 18

.segment "CODE"

.proc reset
    RESET_PROLOGUE
    jsr upload
    jsr verify

    ; 2-4
    SET_PPU_ADDR $3F10
    lda #$21
    sta PPUDATA
    jsr read_3f00
    EXPECT_A $21, 2
    SET_PPU_ADDR $3F00
    lda #$05
    sta PPUDATA
    jsr read_3f00
    EXPECT_A $21, 3
    SET_PPU_ADDR $3F11
    lda #$2C
    sta PPUDATA
    PPU_READ $3F11
    EXPECT_A $2C, 4

    CLEAR_NAMETABLES
    PRINT 2, 2, title
    PRINT 2, 4, colours_text
    SET_PPU_ADDR NAMETABLE0 + 32 * 6 + 2
    ldx #0
bars:
    txa
    lsr a
    lsr a                       ; four cells of each colour 0-3
    sta PPUDATA
    inx
    cpx #16
    bne bars

    ; 5: a column of checker tiles
    lda #CTRL_BG_1000 | CTRL_STEP32
    sta PPUCTRL
    SET_PPU_ADDR COLUMN
    lda #TILE_CHECKER
    ldx #COLUMN_LENGTH
:   sta PPUDATA
    dex
    bne :-
    lda #CTRL_BG_1000
    sta PPUCTRL
    lda #<COLUMN
    sta tmp
    lda #>COLUMN
    sta tmp + 1
    ldy #COLUMN_LENGTH
column:
    lda tmp + 1
    sta PPUADDR
    lda tmp
    sta PPUADDR
    lda PPUDATA
    lda PPUDATA
    cmp #TILE_CHECKER
    beq :+
    ldx #5
    jsr fail
:   NEXT_ROW tmp
    dey
    bne column

    ; Three sprites from table 0: the arrow, the arrow mirrored, the frame;
    ; the other 61 below the picture.
    lda #0
    sta OAMADDR
    ldx #0
:   lda sprites, x
    sta OAMDATA
    inx
    cpx #sprites_end - sprites
    bne :-
    lda #$F0
:   sta OAMDATA
    inx
    bne :-

    LOAD_PALETTE palette
    SHOW_VERDICT MASK_BG | MASK_SPR
.endproc

; Copies chr_table0.. (8 KB) to $0000-$1FFF.
.proc upload
    SET_PPU_ADDR $0000
    jsr point_at_tiles
    ldx #$20
    ldy #0
loop:
    lda (ptr), y
    sta PPUDATA
    iny
    bne loop
    inc ptr + 1
    dex
    bne loop
    rts
.endproc

.proc verify
    SET_PPU_ADDR $0000
    lda PPUDATA
    jsr point_at_tiles
    ldx #$20
    ldy #0
loop:
    lda PPUDATA
    cmp (ptr), y
    bne wrong
    iny
    bne loop
    inc ptr + 1
    dex
    bne loop
    rts
wrong:
    ldx #1
    jmp fail
.endproc

.proc point_at_tiles
    SET_PTR chr_table0
    rts
.endproc

.proc read_3f00
    PPU_READ $3F00
    rts
.endproc

IGNORE_NMI

.segment "RODATA"
palette:      .byte $0F, $30, $16, $2A, $0F, $12, $27, $30
title:        .asciiz "TILES UPLOADED THROUGH $2007"
colours_text: .asciiz "BACKGROUND COLOURS 0-3"
sprites:
    .byte 80, TILE_ARROW, $00, 16
    .byte 80, TILE_ARROW, $40, 32
    .byte 80, TILE_FRAME, $00, 48
sprites_end:

.include "chr.inc"

VECTORS nmi, reset
