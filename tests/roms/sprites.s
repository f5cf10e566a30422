; Sprites, put in sprite memory by DMA from page 2: normal and mirrored
; arrows, arrows and frames over a checker (transparent with the video mask,
; boxes in colour 0 without it), sprites hidden by attribute bit 5 or by
; Y >= 240, one at X = 0, Y = 0, two at one place (the higher number on top),
; one past the right edge and one on the lowest lines. Colour 0 is white, so
; the masked drawing shows the background unchanged through transparent
; pixels.
;
; Checks:
;   1  sprite memory read back through $2003/$2004 equals page 2
;   2  twenty DMAs take 20 x 513 cycles: 750-790 turns are left of the frame

.include "cartridge.inc"

INES_HEADER 1, 1, $00

DMA_COUNT = 20

.segment "CODE"

.proc reset
    RESET_PROLOGUE
    START_SCREEN CTRL_BG_1000
    PRINT 2, 2, title
    PRINT 2, 4, arrows_text
    PRINT 2, 10, checker_text
    PRINT 2, 17, hidden_text
    PRINT 2, 19, hidden_box

    ; rows 12-14, columns 2-11
    lda #<(NAMETABLE0 + 32 * 12 + 2)
    sta tmp
    lda #>(NAMETABLE0 + 32 * 12 + 2)
    sta tmp + 1
    ldy #3
rows:
    lda tmp + 1
    sta PPUADDR
    lda tmp
    sta PPUADDR
    lda #TILE_CHECKER
    ldx #10
:   sta PPUDATA
    dex
    bne :-
    NEXT_ROW tmp
    dey
    bne rows

    jsr clear_oam_page
    ldx #0
:   lda sprites, x
    sta OAM_PAGE, x
    inx
    cpx #sprites_end - sprites
    bne :-

    ; 2
    jsr wait_vblank
    ldx #DMA_COUNT
    lda #>OAM_PAGE
:   sta OAMDMA
    dex
    bne :-
    jsr count_turns
    EXPECT_TURNS 750, 790, 2

    ; 1
    lda #0
    sta OAMADDR
    ldx #0
:   lda OAMDATA
    cmp OAM_PAGE, x
    bne wrong
    inx
    bne :-
    beq shown
wrong:
    ldx #1
    jsr fail

shown:
    LOAD_PALETTE palette
    SHOW_VERDICT MASK_BG | MASK_SPR
.endproc

IGNORE_NMI

.segment "RODATA"
palette:      .byte $30, $0F, $16, $00, $30, $12, $27, $2A
title:        .asciiz "SPRITES FROM PAGE 2 BY DMA"
arrows_text:  .asciiz "NORMAL, MIRRORED, 10 OVER 9"
checker_text: .asciiz "OVER A CHECKER"
hidden_text:  .asciiz "HIDDEN ONES, NONE SHOWS:"
hidden_box:   .asciiz "[           ]"

; Y, tile, attributes, X
sprites:
    .byte  56, TILE_ARROW, $00,  16     ; 0
    .byte  56, TILE_ARROW, $40,  32     ; 1 mirrored
    .byte   0, TILE_SOLID, $00,   0     ; 2 drawn at the corner, never saved
    .byte 104, TILE_FRAME, $00,  24     ; 3
    .byte 104, TILE_ARROW, $00,  40     ; 4
    .byte 104, TILE_ARROW, $40,  56     ; 5
    .byte 152, TILE_SOLID, $20,  32     ; 6 behind the background: not drawn
    .byte 240, TILE_SOLID, $00,  48     ; 7 not drawn
    .byte 250, TILE_SOLID, $00,  64     ; 8 not drawn
    .byte  56, TILE_SOLID, $00, 200     ; 9
    .byte  56, TILE_ARROW, $00, 200     ; 10 over 9
    .byte  56, TILE_ARROW, $00, 252     ; 11 half past the right edge
    .byte 232, TILE_ARROW, $00, 120     ; 12 on the lowest lines
    .byte 152, TILE_FRAME, $60,  72     ; 13 behind the background, mirrored
sprites_end:

VECTORS nmi, reset

.segment "CHARS"
.include "chr.inc"
