#!/bin/sh
# SYG.BAT port speed: sends TOLVANES.ZIP by Ymodem-G (the receiving program asks for G) on the serial port numbered port
# (the device named by TOLVANES_COM<port>, else /dev/ttyS<port-1>). The locked modem speed is
# not needed: the line keeps the speed it was opened with. Progress goes to standard error,
# the sysop's screen (the door log when the door's own standard error is the caller's line),
# never to the caller's line.
port=$1
case $port in
    [1-9] | 1[0-6]) ;;
    *) echo "SYG.BAT: serial port number 1-16 expected, not '$port'" >&2; exit 1 ;;
esac
eval "device=\${TOLVANES_COM$port:-/dev/ttyS$((port - 1))}"
case $device in
    fd:* | stdio | tcp:* | unix:*) ;; # a line the board handed over or the door connected: already standard input and output
    *) exec <"$device" >"$device" ;;
esac
exec sb -k TOLVANES.ZIP
