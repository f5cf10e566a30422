; The demo: a fish in a small aquarium, with the keys that play it on screen.
;
;   D-pad (arrows)  swims a pixel a frame from the first frame held, two a
;                   frame once held for SLOW_FRAMES frames
;   A (Z)           the next of four colour sets for the fish
;   B (X)           blows a bubble, and one every BLOW_EVERY frames while held
;   Select (A)      the next of four water colours
;   Start (S)       pauses and resumes: "PAUSED" shows in the water
;
; Everything moves by frames, as on the console: at its own 60 frames a second
; the fish crosses the tank in about two seconds. A machine left to run as
; fast as the host allows runs many more frames, and the fish is as much
; faster.
;
; Timing. The picture is drawn once a frame, at the end of vertical blank,
; from what video memory and sprite memory hold then. So all writes to video
; memory (palette, name table) happen right after the NMI, well inside the
; 2752 cycles of the blank, and the sprites reach sprite memory by DMA in the
; next NMI. The joypad is read once a frame, its eight buttons right after
; one strobe: the port reports each button as it is at the read, not as it
; was at the strobe.

.include "cartridge.inc"

INES_HEADER 1, 1, $00

SLOW_FRAMES = 8
BLOW_EVERY  = 10
BUBBLES     = 8                 ; sprites 4-11
GROWN_AGE   = 24                ; frames until a bubble shows its large tile
COLOUR_SETS = 4
WATERS      = 4

BUTTON_A      = $01
BUTTON_B      = $02
BUTTON_SELECT = $04
BUTTON_START  = $08
BUTTON_UP     = $10
BUTTON_DOWN   = $20
BUTTON_LEFT   = $40
BUTTON_RIGHT  = $80
DPAD          = $F0

HIDDEN = $F0                    ; a sprite's Y below the picture

; The tank: the surface on row 7, weed on rows 22-23, the sea floor from
; row 24. Without the video mask a sprite is an 8 x 8 box whose transparent
; pixels show colour 0, the water's colour, so the fish stays in open water.
SURFACE_ROW = 7
WEED_ROW    = 22
FLOOR_ROW   = 24
START_X = 120
START_Y = 112
MIN_X = 0
MAX_X = 240
MIN_Y = 8 * (SURFACE_ROW + 2)   ; a row below the surface: room for bubbles
MAX_Y = 8 * WEED_ROW - 16
BUBBLE_TOP = 8 * (SURFACE_ROW + 1) ; a bubble bursts when it reaches the surface

PAUSED_COL = 13
PAUSED_ROW = 11

.segment "ZEROPAGE"
frame_ready: .res 1
buttons:     .res 1
previous:    .res 1
pressed:     .res 1             ; buttons pressed since the last frame
held:        .res 1             ; frames the D-pad has been held, up to SLOW_FRAMES
speed:       .res 1
fish_x:      .res 1
fish_y:      .res 1
flip:        .res 1             ; $40 when facing left (mirrored)
colours:     .res 1             ; 0 to COLOUR_SETS - 1
water:       .res 1             ; 0 to WATERS - 1
paused:      .res 1
blow_timer:  .res 1
next_bubble: .res 1             ; the slot the next bubble takes (the oldest)
bubble_x:    .res BUBBLES
bubble_y:    .res BUBBLES       ; HIDDEN when the slot is free
bubble_age:  .res BUBBLES
palette:     .res 8             ; as LOAD_PALETTE takes it

.segment "CODE"

.proc reset
    RESET_PROLOGUE
    START_SCREEN CTRL_BG_1000
    jsr draw_tank
    jsr load_colours

    lda #START_X
    sta fish_x
    lda #START_Y
    sta fish_y
    ldx #BUBBLES - 1
    lda #HIDDEN
:   sta bubble_y, x
    dex
    bpl :-
    jsr clear_oam_page
    jsr place_sprites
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
    lda buttons
    sta previous
    ; video memory first, while the blank lasts
    jsr answer_presses
    lda paused
    bne :+
    jsr swim
    jsr blow
    jsr rise
:   jsr place_sprites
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

; Start, Select and A: what each new press changes in video memory.
.proc answer_presses
    lda pressed
    and #BUTTON_START
    beq :+
    jsr toggle_pause
:   lda pressed
    and #BUTTON_SELECT
    beq :+
    inc water
:   lda pressed
    and #BUTTON_A
    beq :+
    inc colours
:   lda pressed
    and #BUTTON_SELECT | BUTTON_A
    beq :+
    jsr load_colours
:   rts
.endproc

.proc toggle_pause
    lda paused
    eor #1
    sta paused
    beq resumed
    PRINT PAUSED_COL, PAUSED_ROW, paused_text
    rts
resumed:
    PRINT PAUSED_COL, PAUSED_ROW, unpaused_text
    rts
.endproc

; Writes the water's colours and the fish's through the palette buffer;
; each set is chosen modulo its count.
.proc load_colours
    lda water
    and #WATERS - 1
    sta water
    asl a
    asl a
    tax
    ldy #0
:   lda waters, x
    sta palette, y
    inx
    iny
    cpy #4
    bne :-
    lda colours
    and #COLOUR_SETS - 1
    sta colours
    asl a
    adc colours                 ; 3 * colours; carry is clear
    tax
    ldy #5
:   lda fish_colours, x
    sta palette, y
    inx
    iny
    cpy #8
    bne :-
    SET_PTR palette
    jmp load_palette
.endproc

; The D-pad moves the fish by speed pixels a frame, within the tank; left and
; right also turn it to face the way it swims.
.proc swim
    lda buttons
    and #DPAD
    bne moving
    sta held
    rts
moving:
    lda #1
    ldx held
    cpx #SLOW_FRAMES
    bcc :+
    lda #2
    bcs :++
:   inc held
:   sta speed

    lda buttons
    and #BUTTON_UP
    beq :+
    lda fish_y
    sec
    sbc speed
    cmp #MIN_Y
    bcs :++
    lda #MIN_Y
    bcc :++
:   lda buttons
    and #BUTTON_DOWN
    beq no_y
    lda fish_y
    clc
    adc speed
    cmp #MAX_Y + 1
    bcc :+
    lda #MAX_Y
:   sta fish_y
no_y:
    lda buttons
    and #BUTTON_LEFT
    beq :++
    lda #$40
    sta flip
    lda fish_x
    sec
    sbc speed
    bcs :+
    lda #MIN_X
:   jmp set_x
:   lda buttons
    and #BUTTON_RIGHT
    beq done
    lda #0
    sta flip
    lda fish_x
    clc
    adc speed
    cmp #MAX_X + 1
    bcc set_x
    lda #MAX_X
set_x:
    sta fish_x
done:
    rts
.endproc

; B: a bubble at each new press, and another every BLOW_EVERY frames while
; it is held.
.proc blow
    lda pressed
    and #BUTTON_B
    bne now
    lda buttons
    and #BUTTON_B
    beq done
    inc blow_timer
    lda blow_timer
    cmp #BLOW_EVERY
    bcc done
now:
    lda #0
    sta blow_timer
    ; at the mouth: the right edge, or the left one when facing left
    ldx next_bubble
    lda fish_x
    ldy flip
    bne left
    clc
    adc #12                     ; at most 252: with its drift still on screen
    jmp :+
left:
    sec
    sbc #6
    bcs :+
    lda #0
:   sta bubble_x, x
    lda fish_y
    clc
    adc #4
    sta bubble_y, x
    lda #0
    sta bubble_age, x
    inx
    cpx #BUBBLES
    bcc :+
    ldx #0
:   stx next_bubble
done:
    rts
.endproc

; Each bubble rises a pixel a frame and bursts at the surface.
.proc rise
    ldx #BUBBLES - 1
loop:
    lda bubble_y, x
    cmp #HIDDEN
    beq next
    lda bubble_age, x
    cmp #$FF
    beq :+
    inc bubble_age, x
:   dec bubble_y, x
    lda bubble_y, x
    cmp #BUBBLE_TOP
    bcs next
    lda #HIDDEN
    sta bubble_y, x
next:
    dex
    bpl loop
    rts
.endproc

; The page for the next DMA: the fish as sprites 0-3 (tiles $04 $05 above
; $06 $07; facing left each tile is mirrored and the two columns swap), the
; bubbles as sprites 4-11, drifting from side to side as they rise.
.proc place_sprites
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

    ldx #0
    ldy #16
bubble:
    lda bubble_y, x
    sta OAM_PAGE, y
    lda bubble_age, x
    cmp #GROWN_AGE              ; carry set: grown, the large tile
    lda #TILE_BUBBLE
    adc #0
    sta OAM_PAGE + 1, y
    lda #0
    sta OAM_PAGE + 2, y
    lda bubble_age, x
    lsr a
    lsr a
    and #7
    sty tmp
    tay
    lda drift, y
    ldy tmp
    clc
    adc bubble_x, x
    sta OAM_PAGE + 3, y
    iny
    iny
    iny
    iny
    inx
    cpx #BUBBLES
    bne bubble
    rts
.endproc

; The scenery and the keys, on name table 0.
.proc draw_tank
    PRINT 12, 1, title
    PRINT 2, 3, swim_text
    PRINT 23, 3, pause_text
    PRINT 2, 5, keys_text
    ; the surface
    SET_PPU_ADDR NAMETABLE0 + 32 * SURFACE_ROW
    lda #TILE_WAVE
    ldx #32
    jsr repeat_tile
    ; the sea floor: its edge, then two sand patterns in turn
    SET_PPU_ADDR NAMETABLE0 + 32 * FLOOR_ROW
    lda #TILE_SAND_TOP
    ldx #32
    jsr repeat_tile
    ldy #32 * (30 - FLOOR_ROW - 1)
:   tya                         ; Y = 32 * rows left + columns left
    lsr a
    lsr a
    lsr a
    lsr a
    lsr a
    sta tmp
    tya
    eor tmp                     ; each row starts with the other pattern
    and #1
    ora #TILE_SAND
    sta PPUDATA
    dey
    bne :-
    ; weed: a tip above a strand in each listed column
    ldx #0
weed:
    lda weed_columns, x
    beq done
    sta tmp
    lda #>(NAMETABLE0 + 32 * WEED_ROW)
    sta PPUADDR
    lda tmp
    clc
    adc #<(NAMETABLE0 + 32 * WEED_ROW)
    sta PPUADDR
    lda #TILE_WEED + 1
    sta PPUDATA
    lda #>(NAMETABLE0 + 32 * (WEED_ROW + 1))
    sta PPUADDR
    lda tmp
    clc
    adc #<(NAMETABLE0 + 32 * (WEED_ROW + 1))
    sta PPUADDR
    lda #TILE_WEED
    sta PPUDATA
    inx
    bne weed
done:
    SET_PTR speed_text
    SET_PPU_ADDR NAMETABLE0 + 32 * 26 + 2
    ldy #0
:   lda (ptr), y                ; written in the sand
    beq :+
    clc
    adc #SAND_FONT
    sta PPUDATA
    iny
    bne :-
:   rts
.endproc

; Writes tile A X times at the data port.
.proc repeat_tile
:   sta PPUDATA
    dex
    bne :-
    rts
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
; colour 0 (the water, and every sprite's transparent colour), text, sand, weed
waters: .byte $11, $30, $38, $1A
        .byte $1C, $30, $37, $1A
        .byte $13, $30, $27, $19
        .byte $02, $10, $18, $0A
; body, fins, eye (the bubbles' colour too)
fish_colours: .byte $27, $16, $30
              .byte $2A, $1A, $30
              .byte $21, $12, $30
              .byte $24, $14, $30
; a bubble's sideways offset by its age / 4
drift:  .byte 1, 2, 3, 3, 2, 1, 0, 0
; columns 1-31 (0 ends the list); a column is added to the low byte of its
; row's address alone, so neither row may cross a 256-byte page
weed_columns: .byte 2, 3, 9, 15, 16, 22, 28, 29, 0
.assert <(NAMETABLE0 + 32 * (WEED_ROW + 1)) + 31 < 256, error, "weed rows cross a page"

title:         .asciiz "QUILLARO"
swim_text:     .byte TILE_KEY_LEFT, " ", TILE_KEY_UP, " ", TILE_KEY_DOWN, " ", TILE_KEY_RIGHT
               .asciiz " SWIM"
pause_text:    .byte TILE_KEY_S, " PAUSE", 0
keys_text:     .byte TILE_KEY_Z, " COLOUR  ", TILE_KEY_X, " BUBBLES  ", TILE_KEY_A, " WATER", 0
speed_text:    .asciiz "TOO FAST? VIDEO > REAL SPEED"
paused_text:   .asciiz "PAUSED"
unpaused_text: .asciiz "      "

VECTORS nmi, reset

.segment "CHARS"
.include "chr.inc"
