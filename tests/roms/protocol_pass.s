; A test cartridge of the $6000 result protocol that passes, after asking
; for a reset on the way: its first start writes $81 and waits, counting
; frames by the NMI; after the reset it checks that the reset came no sooner
; than 100 ms (6 frames) later, then writes its text and the result 0 (or 1,
; with another text, when the reset came too soon).
;
; A reset does not clear work RAM: `boot` tells the first start ($00 at
; power-on) from the one after the reset.

.include "cartridge.inc"
.include "protocol.inc"

INES_HEADER 1, 1, $00

BOOTED = $5A

.segment "ZEROPAGE"
boot:   .res 1
frames: .res 1    ; NMIs since $81 was written

.segment "CODE"

.proc reset
    sei
    cld
    ldx #$FF
    txs
    lda #0
    sta PPUCTRL           ; no NMI until the count starts
    lda boot
    cmp #BOOTED
    beq after_reset

    WRITE_TEST_MARK
    SET_TEST_STATUS TEST_RUNNING
    WRITE_TEST_TEXT waiting
    lda #BOOTED
    sta boot
    lda #0
    sta frames
    lda #CTRL_NMI
    sta PPUCTRL
    SET_TEST_STATUS TEST_RESET_WANTED
    jmp idle

after_reset:
    lda frames
    cmp #6
    bcc too_soon
    WRITE_TEST_TEXT passed
    SET_TEST_STATUS 0
    jmp idle
too_soon:
    WRITE_TEST_TEXT early
    SET_TEST_STATUS 1
    jmp idle
.endproc

.proc nmi
    inc frames
    rti
.endproc

.segment "RODATA"
waiting: .byte "Waiting for a reset", $0A, 0
passed:  .byte "Reset after 100 ms", $0A, "Passed", $0A, 0
early:   .byte "The reset came before 100 ms", $0A, "Failed #1", $0A, 0

VECTORS nmi, reset

.segment "CHARS"
.include "chr.inc"
