; tolvane.ctl: the set-up of the Tolvane door for one board.
;
; One setting a line: a keyword, then its value. Keywords and board words may be
; written in any case. A line whose first or second character is ";" is a comment,
; and blank lines are skipped. Spaces and tabs separate words; lines may end as DOS,
; Linux or old Mac editors end them. Numbers are decimal, or hexadecimal after a "$"
; ($3F8); a number that does not read counts as 0 and is reported. A later line
; overrides an earlier one; unknown keywords are ignored. When this file is missing,
; quil.ctl is read instead. "tolvane --check" shows what the door reads here.
;
; Command-line switches override this file: /Bspeed (locked speed), /L (local
; logon), /Nnode, /Pdirectory (where the drop file is), /R (RIP without probing).
; On Linux each COM port is connected through TOLVANE_COM1 .. TOLVANE_COM4; see
; "tolvane --help".

; The kind of board, which decides the drop file read at start:
;   LOCAL     no drop file: the name is asked at the console (the default)
;   SYSOP     no drop file and no questions
;   DOORSYS   DOOR.SYS                  WC30      DOOR.SYS
;   QUICK     DORINFOn.DEF              RBBS      DORINFOn.DEF  (n: the node, /N)
;   PCB12     PCBOARD.SYS, older layout
;   PCB14     PCBOARD.SYS               PCB15     PCBOARD.SYS with its RIP flag
;   WWIV      CHAIN.TXT                 CALLINFO  CALLINFO.BBS
;   PHOENIX   INFO.BBS                  SPITFIRE  SFDOORS.DAT
;   2AM       JUMPER.DAT                DOOR32    DOOR32.SYS (the caller's
;                                                 connection handed over)
; Any other word, or none, stops the door with "Invalid parameter".
BBSTYPE LOCAL

; The sysop's names, offered by the local logon, and the board's name. The text
; after the keyword is kept as written, inner spaces and letter case included:
; up to 31, 31 and 71 characters. A CHAIN.TXT drop file replaces all three; a
; DOOR32.SYS replaces the board's name.
SYSOPFIRST OSKEL
SYSOPLAST VARNEK
BBSNAME The Velmora BBS

; The most minutes a caller may spend in the door; the minutes the drop file
; gives are cut down to this.
MAXTIME 999

; How many seconds a page rings for the sysop, in its cycles of six seconds,
; until the sysop answers or the caller hangs up: long enough for a sysop who
; gets the page on a phone to reach a console. 0 or none: three cycles.
; PAGEWAIT 120

; The status line on the bottom row of the local screen, and with it the time
; limit: ON or OFF. Any other word stops the door with "Invalid parameter".
STATUS ON

; The chat's screen. SHARED: one line both sides type into, each line in a new
; colour. LINES: each side types into a line of its own, and a finished line
; shows on both screens as "Name: text" in that side's colour (the caller's
; light cyan, the sysop's light green), so lines never mix however both type.
; Any other word stops the door with "Invalid parameter".
CHATSTYLE SHARED

; The status line's colours: foreground 0 to 15, background 0 to 7 (0 black,
; 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey; 8 to 15 are
; the bright ones). An ANSI caller starts in these colours too.
STATFORE 7
STATBACK 1

; COLOR shows colour changes on the local screen; MONO keeps its colours.
COLOR
;MONO

; COLOR1 raises the graphics level read from a DORINFO file one more step, so a
; board that writes 1 for ANSI gives ANSI colour. Leave it out to turn it off.
;COLOR1

; The caller's COM port, 1 = COM1. Most drop files name their own port, which then
; counts; the local logon and the older PCBOARD.SYS layout keep this one.
COMPORT 1

; A locked line speed: the line is opened at this speed whatever the drop file
; says. 0 opens it at the caller's speed.
LOCKBAUD 0

; FOSSIL serves the line through a resident FOSSIL driver instead of the door's
; own UART driver. Leave it out to use the door's own.
;FOSSIL

; The I/O address (hexadecimal, with or without "$") and the IRQ of each COM port.
; These are the built-in values; an address or IRQ that reads as 0 keeps the one
; the port had, and is reported.
;PORT1 3F8 4
;PORT2 2F8 3
;PORT3 3E8 4
;PORT4 2E8 3

; The pause code, stored for screens that use it; the chat door does not.
PAUSECODE @PAUSE@
