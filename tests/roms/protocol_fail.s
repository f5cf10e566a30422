; A test cartridge of the $6000 result protocol that fails: it marks the
; protocol, says it is running for three frames, then writes the text of
; a failed check and the result 2.

.include "cartridge.inc"
.include "protocol.inc"

INES_HEADER 1, 1, $00

.segment "CODE"

.proc reset
    RESET_PROLOGUE
    WRITE_TEST_MARK
    SET_TEST_STATUS TEST_RUNNING
    WRITE_TEST_TEXT running
    ldx #3
:   jsr wait_vblank
    dex
    bne :-
    WRITE_TEST_TEXT failed
    SET_TEST_STATUS 2
    jmp idle
.endproc

IGNORE_NMI

.segment "RODATA"
running: .byte "Running", $0A, 0
failed:  .byte "Sums", $0A, $0A, "2 + 2 gave 5", $0A, "Failed #2", $0A, 0

VECTORS nmi, reset

.segment "CHARS"
.include "chr.inc"
