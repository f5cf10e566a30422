; The demo: a fish to steer around a titled screen.
;
;   D-pad   moves the fish
;   A       changes its colours
;   B       turns it round
;   Start   resets the cartridge
;
; Pacing. The emulator runs as fast as the host allows, thousands of frames a
; second, so a speed in pixels per frame would make the fish uncontrollable.
; Instead every new press of a direction moves it one pixel, whatever the
; frame rate, and only a direction held for HOLD_DELAY frames glides on, one
; pixel every GLIDE_EVERY frames. At 5,000 frames a second that is a glide
; after 0.2 s at about 80 pixels a second; on a slower host both simply take
; longer, and a tap still moves exactly one pixel.

.include "cartridge.inc"

INES_HEADER 1, 1, $00

HOLD_DELAY  = 1024              ; a multiple of 256
GLIDE_EVERY = 64

BUTTON_A      = $01
BUTTON_B      = $02
BUTTON_START  = $08
BUTTON_UP     = $10
BUTTON_DOWN   = $20
BUTTON_LEFT   = $40
BUTTON_RIGHT  = $80
DPAD          = $F0

START_X = 120
START_Y = 104
MIN_X = 0
MAX_X = 240
MIN_Y = 0
MAX_Y = 208                     ; the window shows the picture's top 228 lines

.segment "ZEROPAGE"
frame_ready: .res 1
buttons:     .res 1
previous:    .res 1
pressed:     .res 1             ; buttons pressed since the last frame
step:        .res 1             ; directions to move by one pixel this frame
hold:        .res 2             ; frames the D-pad has been held, up to HOLD_DELAY
glide:       .res 1
fish_x:      .res 1
fish_y:      .res 1
flip:        .res 1             ; $40 when turned round (mirrored)
colours:     .res 1             ; 0-3

.segment "CODE"

.proc reset
    RESET_PROLOGUE
    START_SCREEN CTRL_BG_1000
    PRINT 12, 3, title
    PRINT 3, 6, help1
    PRINT 3, 8, help2
    PRINT 3, 10, help3
    SET_PPU_ADDR NAMETABLE0 + 32 * 25
    lda #TILE_BRICK
    ldx #64
:   sta PPUDATA
    dex
    bne :-
    LOAD_PALETTE palette
    jsr set_colours

    lda #START_X
    sta fish_x
    lda #START_Y
    sta fish_y
    jsr clear_oam_page
    jsr place_fish
    ; buttons still held from before the reset are not new presses
    jsr read_pad
    sta previous

    lda #MASK_BG | MASK_SPR
    sta PPUMASK
    lda #CTRL_BG_1000 | CTRL_NMI
    sta PPUCTRL
frame:
    lda frame_ready
    beq frame
    lda #0
    sta frame_ready

    jsr read_pad
    sta buttons
    lda previous
    eor #$FF
    and buttons
    sta pressed
    and #BUTTON_START
    beq :+
    jmp reset
:   lda pressed
    and #BUTTON_A
    beq :+
    inc colours
    jsr set_colours
:   lda pressed
    and #BUTTON_B
    beq :+
    lda flip
    eor #$40
    sta flip
:   jsr pace
    jsr move
    lda buttons
    sta previous
    jsr place_fish
    jsr show_position
    jmp frame
.endproc

; Returns the buttons held in A: bit 0 A, 1 B, 2 Select, 3 Start, 4 Up,
; 5 Down, 6 Left, 7 Right.
.proc read_pad
    STROBE_JOYPAD
    ldx #8
:   lda JOY1
    lsr a
    ror tmp
    dex
    bne :-
    lda tmp
    rts
.endproc

; Sets step: the directions pressed anew, or every direction held once a
; glide is due.
.proc pace
    lda previous
    eor #$FF
    and buttons
    and #DPAD
    sta step
    bne restart
    lda buttons
    and #DPAD
    beq restart
    lda hold + 1
    cmp #>HOLD_DELAY
    bcs gliding
    inc hold
    bne done
    inc hold + 1
done:
    rts
gliding:
    inc glide
    lda glide
    cmp #GLIDE_EVERY
    bne done
    lda #0
    sta glide
    lda buttons
    and #DPAD
    sta step
    rts
restart:
    lda #0
    sta hold
    sta hold + 1
    sta glide
    rts
.endproc

.proc move
    lda step
    and #BUTTON_UP
    beq :+
    lda fish_y
    cmp #MIN_Y
    beq :+
    dec fish_y
:   lda step
    and #BUTTON_DOWN
    beq :+
    lda fish_y
    cmp #MAX_Y
    beq :+
    inc fish_y
:   lda step
    and #BUTTON_LEFT
    beq :+
    lda fish_x
    cmp #MIN_X
    beq :+
    dec fish_x
:   lda step
    and #BUTTON_RIGHT
    beq :+
    lda fish_x
    cmp #MAX_X
    beq :+
    inc fish_x
:   rts
.endproc

; The fish is sprites 0-3, tiles $04 $05 above $06 $07; turned round, each
; tile is mirrored and the two columns swap.
.proc place_fish
    lda fish_y
    sta OAM_PAGE + 0
    sta OAM_PAGE + 4
    clc
    adc #8
    sta OAM_PAGE + 8
    sta OAM_PAGE + 12
    lda fish_x
    sta OAM_PAGE + 3
    sta OAM_PAGE + 11
    clc
    adc #8
    sta OAM_PAGE + 7
    sta OAM_PAGE + 15
    lda flip
    sta OAM_PAGE + 2
    sta OAM_PAGE + 6
    sta OAM_PAGE + 10
    sta OAM_PAGE + 14
    ldx #TILE_FISH
    ldy #TILE_FISH + 1
    lda flip
    beq :+
    ldx #TILE_FISH + 1
    ldy #TILE_FISH
:   stx OAM_PAGE + 1
    sty OAM_PAGE + 5
    inx
    inx
    iny
    iny
    stx OAM_PAGE + 9
    sty OAM_PAGE + 13
    rts
.endproc

; Writes the fish's three colours ($3F13 last: it rebuilds the tile cache).
.proc set_colours
    lda colours
    and #3
    sta colours
    asl a
    adc colours                 ; 3 * colours; carry is clear
    tax
    SET_PPU_ADDR $3F11
    lda fish_colours, x
    sta PPUDATA
    lda fish_colours + 1, x
    sta PPUDATA
    lda fish_colours + 2, x
    sta PPUDATA
    rts
.endproc

.proc show_position
    PRINT 3, 27, x_text
    lda fish_x
    jsr print_hex
    PRINT 11, 27, y_text
    lda fish_y
    jmp print_hex
.endproc

.proc nmi
    pha
    lda #>OAM_PAGE
    sta OAMDMA
    inc frame_ready
    pla
    rti
.endproc

.segment "RODATA"
palette:      .byte $0F, $30, $16, $00, $0F, $27, $16, $30
; body, fins, eye
fish_colours: .byte $27, $16, $30
              .byte $2A, $1A, $30
              .byte $21, $12, $30
              .byte $24, $14, $30
title:  .asciiz "QUILLARO"
help1:  .asciiz "D-PAD MOVES  START RESETS"
help2:  .asciiz "A CHANGES COLOURS"
help3:  .asciiz "B TURNS THE FISH ROUND"
x_text: .asciiz "X $"
y_text: .asciiz "Y $"

VECTORS nmi, reset

.segment "CHARS"
.include "chr.inc"
