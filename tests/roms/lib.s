; Routines shared by the test cartridges.

.include "cartridge.inc"

.segment "ZEROPAGE"
ptr: .res 2
tmp: .res 2
turns: .res 2

.segment "CODE"

; Records a failed check: X = its number. Only the first failure is kept;
; a failure after the verdict "pass" (cartridges that keep checking) turns it
; into "fail". Keeps A.
.proc fail
    pha
    lda RESULT
    cmp #RESULT_FAIL
    beq done
    stx FAILED_CHECK
    lda #RESULT_FAIL
    sta RESULT
done:
    pla
    rts
.endproc

; Waits until the vertical-blank flag is seen; the read clears it.
.proc wait_vblank
    bit PPUSTATUS
    bpl wait_vblank
    rts
.endproc

; Counts turns of a loop of 15 cycles (19 when the low byte wraps) until
; the vertical-blank flag is seen; the count is left in turns.
.proc count_turns
    lda #0
    sta turns
    sta turns + 1
loop:
    inc turns
    bne :+
    inc turns + 1
:   bit PPUSTATUS
    bpl loop
    rts
.endproc

; Fills the four name tables ($2000-$2FFF, attribute entries included) with
; tile A. Expects the data port's step of 1.
.proc fill_nametables
    ldx #$20
    stx PPUADDR
    ldx #0
    stx PPUADDR
    ldy #16
loop:
    sta PPUDATA
    inx
    bne loop
    dey
    bne loop
    rts
.endproc

; Writes the palette at (ptr); see LOAD_PALETTE. $3F13 and $3F03 close their
; groups, so each rebuild of the tile cache sees the finished group.
.proc load_palette
    SET_PPU_ADDR $3F10
    ldy #0
    lda (ptr), y
    sta PPUDATA
    ldy #5
sprite:
    lda (ptr), y
    sta PPUDATA
    iny
    cpy #8
    bne sprite
    SET_PPU_ADDR $3F01
    ldy #1
background:
    lda (ptr), y
    sta PPUDATA
    iny
    cpy #4
    bne background
    rts
.endproc

; Writes the zero-terminated string at (ptr) to the data port (at most 255
; characters).
.proc print_text
    ldy #0
loop:
    lda (ptr), y
    beq done
    sta PPUDATA
    iny
    bne loop
done:
    rts
.endproc

; Writes A as two hexadecimal digits to the data port.
.proc print_hex
    pha
    lsr a
    lsr a
    lsr a
    lsr a
    jsr digit
    pla
    and #$0F
digit:
    cmp #10
    bcc decimal
    adc #6                      ; carry is set: 10 becomes 'A' - '0'
decimal:
    adc #'0'
    sta PPUDATA
    rts
.endproc

; Shows the verdict at column 2 of row 26: "PASS", or "FAIL" and the number
; of the first failed check; when no check failed, sets RESULT to pass.
.proc report
    lda #>(NAMETABLE0 + 32 * 26 + 2)
    ldx #<(NAMETABLE0 + 32 * 26 + 2)
    ; falls through
.endproc

; The same at name-table address A (high byte), X (low byte).
.proc report_at
    sta PPUADDR
    stx PPUADDR
    lda RESULT
    cmp #RESULT_FAIL
    beq failed
    SET_PTR pass_text
    jsr print_text
    lda #RESULT_PASS
    sta RESULT
    rts
failed:
    SET_PTR fail_text
    jsr print_text
    lda FAILED_CHECK
    jmp print_hex
.endproc

; Hides every sprite of the DMA page: Y = 240 is below the picture.
.proc clear_oam_page
    lda #$F0
    ldx #0
loop:
    sta OAM_PAGE, x
    inx
    bne loop
    rts
.endproc

.proc idle
    jmp idle
.endproc

; A BRK (or a jump into zero-filled memory) is never intended: fail with $FF.
.proc brk_trap
    ldx #$FF
    jsr fail
    jmp idle
.endproc

.segment "RODATA"
pass_text: .asciiz "PASS"
fail_text: .asciiz "FAIL "
