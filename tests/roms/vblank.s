; The frame's fixed events as a program sees them: the vertical-blank flag
; (once per frame, cleared by reading $2002), the NMI that comes with it, and
; the sprite-0 flag set late in the frame when sprite 0's Y is not 0.
;
; Checks:
;   1  reading $2002 right after seeing the flag shows it clear
;   2  a frame between two flags lasts 1440-1490 turns of a 15-cycle loop
;      (a frame is 32 bands of 688 cycles; one band more or less is 46 turns)
;   3  an NMI handler that reads $2002 sees the flag set every time
;   4  ... and then the main loop never sees it
;   5  without that read, the main loop sees the flag exactly once between
;      two NMIs
;   6  with sprite 0 at Y = 0 the sprite-0 flag is never seen (3 frames)
;   7  with sprite 0 at Y = 100 it is seen once per frame (3 in 3 frames)

.include "cartridge.inc"

INES_HEADER 1, 1, $00

.segment "ZEROPAGE"
nmi_count:    .res 1
nmi_reads:    .res 1    ; nonzero: the handler reads $2002
nmi_saw_flag: .res 1    ; handler reads that showed the flag
observed:     .res 1    ; flags seen by the main loop
sprite0_seen: .res 1

.segment "BSS"
observed_at_nmi: .res 16

.segment "CODE"

.proc reset
    RESET_PROLOGUE
    START_SCREEN CTRL_BG_1000
    LOAD_PALETTE palette
    PRINT 2, 2, title

    ; 1
    jsr wait_vblank
    lda PPUSTATUS
    and #$80
    EXPECT_A 0, 1

    ; 2
    jsr wait_vblank
    jsr count_turns
    EXPECT_TURNS 1440, 1490, 2
    PRINT 2, 4, turns_text
    lda turns + 1
    jsr print_hex
    lda turns
    jsr print_hex

    ; 5: the handler logs the main loop's count at every NMI
    lda #CTRL_NMI | CTRL_BG_1000
    sta PPUCTRL
:   lda nmi_count
    beq :-
poll:
    bit PPUSTATUS
    bpl :+
    inc observed
:   lda nmi_count
    cmp #9
    bcc poll
    ldx #1
diffs:
    lda observed_at_nmi + 1, x
    sec
    sbc observed_at_nmi, x
    cmp #1
    bne diff_wrong
    inx
    cpx #9
    bcc diffs
    bcs diffs_done
diff_wrong:
    ldx #5
    jsr fail
diffs_done:

    ; 3 and 4: the last NMI was just taken, so the next is a frame away
    lda #1
    sta nmi_reads
    lda PPUSTATUS
    lda #0
    sta nmi_count
    sta nmi_saw_flag
    sta observed
poll2:
    bit PPUSTATUS
    bpl :+
    inc observed
:   lda nmi_count
    cmp #5
    bcc poll2
    lda #CTRL_BG_1000
    sta PPUCTRL
    lda nmi_saw_flag
    EXPECT_A 5, 3
    lda observed
    EXPECT_A 0, 4

    ; 6 and 7
    lda #0
    sta OAMADDR
    sta OAMDATA
    jsr count_sprite0
    EXPECT_A 0, 6
    lda #0
    sta OAMADDR
    lda #100
    sta OAMDATA
    jsr count_sprite0
    EXPECT_A 3, 7

    SHOW_VERDICT MASK_BG
.endproc

; Counts the sprite-0 flags seen during the next three frames; returns A.
.proc count_sprite0
    jsr wait_vblank
    lda #0
    sta observed
    sta sprite0_seen
loop:
    lda PPUSTATUS
    asl a                       ; C = vertical blank, N = sprite 0
    bpl :+
    inc sprite0_seen
:   bcc :+
    inc observed
:   lda observed
    cmp #3
    bne loop
    lda sprite0_seen
    rts
.endproc

.proc nmi
    pha
    txa
    pha
    inc nmi_count
    ldx nmi_count
    cpx #16
    bcs :+
    lda observed
    sta observed_at_nmi, x
:   lda nmi_reads
    beq :+
    bit PPUSTATUS
    bpl :+
    inc nmi_saw_flag
:   pla
    tax
    pla
    rti
.endproc

.segment "RODATA"
palette:    PLAIN_PALETTE
title:      .asciiz "VBLANK, NMI AND SPRITE 0"
turns_text: .asciiz "TURNS PER FRAME $"

VECTORS nmi, reset

.segment "CHARS"
.include "chr.inc"
