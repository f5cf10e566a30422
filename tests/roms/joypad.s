; Joypad 1 through $4016. At every NMI the program strobes the port, reads
; it ten times and keeps the reads and the eight buttons in work RAM; the
; main loop then shows which buttons are held and checks the reads.
;
; Work RAM for tests: BUTTONS, one bit per button (0 A, 1 B, 2 Select,
; 3 Start, 4 Up, 5 Down, 6 Left, 7 Right); READS, the ten reads of the last
; NMI; HISTORY, BUTTONS as read at the NMIs of frames 0-31. The NMI is on
; before the first vertical blank, so the n-th NMI comes in frame n - 1.
;
; Checks, every frame:
;   1  every read is $40 or $41
;   2  the ninth and tenth reads are $40

.include "cartridge.inc"

INES_HEADER 1, 1, $00

BUTTONS = $0310
READS   = $0311
HISTORY = $0320
HISTORY_LENGTH = 32

.segment "ZEROPAGE"
frame_ready: .res 1
frame:       .res 1             ; NMIs so far, held at 255

.segment "CODE"

.proc reset
    RESET_PROLOGUE
    START_SCREEN CTRL_BG_1000 | CTRL_NMI
    PRINT 2, 2, title
    LOAD_PALETTE palette
    lda #MASK_BG
    sta PPUMASK
main:
    lda frame_ready
    beq main
    lda #0
    sta frame_ready
    jsr check_reads
    jsr show
    jsr report
    jmp main
.endproc

.proc read_pad
    STROBE_JOYPAD
    ldx #0
:   lda JOY1
    sta READS, x
    inx
    cpx #10
    bne :-
    ; bit i of BUTTONS is bit 0 of read i
    ldx #7
:   lda READS, x
    lsr a
    rol BUTTONS
    dex
    bpl :-
    rts
.endproc

.proc check_reads
    ldy #0
loop:
    lda READS, y
    and #$FE
    cmp #$40
    beq :+
    ldx #1
    jsr fail
:   iny
    cpy #10
    bne loop
    lda READS + 8
    EXPECT_A $40, 2
    lda READS + 9
    EXPECT_A $40, 2
    rts
.endproc

; One row per button: its name, then "HELD" or "----".
.proc show
    lda BUTTONS
    sta tmp
    ldx #0
row:
    lda row_high, x
    sta PPUADDR
    lda row_low, x
    sta PPUADDR
    txa
    asl a
    asl a
    asl a
    tay
    lda #8
    sta tmp + 1
:   lda names, y
    sta PPUDATA
    iny
    dec tmp + 1
    bne :-
    ldy #0
    lsr tmp
    bcc :+
    ldy #4
:   lda #4
    sta tmp + 1
:   lda states, y
    sta PPUDATA
    iny
    dec tmp + 1
    bne :-
    inx
    cpx #8
    bne row
    PRINT 4, 16, bits_text
    lda BUTTONS
    jmp print_hex
.endproc

.proc nmi
    pha
    txa
    pha
    jsr read_pad
    ldx frame
    cpx #HISTORY_LENGTH
    bcs :+
    lda BUTTONS
    sta HISTORY, x
:   cpx #255
    beq :+
    inc frame
:   inc frame_ready
    pla
    tax
    pla
    rti
.endproc

.segment "RODATA"
palette: PLAIN_PALETTE
title:   .asciiz "JOYPAD 1 AT $4016"
names:   .byte "A       B       SELECT  START   UP      DOWN    LEFT    RIGHT   "
states:  .byte "----HELD"
bits_text: .asciiz "BITS $"
row_low:
    .repeat 8, i
        .lobytes NAMETABLE0 + 32 * (6 + i) + 4
    .endrepeat
row_high:
    .repeat 8, i
        .hibytes NAMETABLE0 + 32 * (6 + i) + 4
    .endrepeat

VECTORS nmi, reset

.segment "CHARS"
.include "chr.inc"
