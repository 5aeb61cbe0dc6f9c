; A node of its own for trying the door by hand: DOOR.SYS names a remote caller on COM1,
; and the screens are the shipped ones beside it.
BBSTYPE DOORSYS
FOSSIL
