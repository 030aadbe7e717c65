// The modem-line switches of the caller's port: DTR, RTS and CTS flow control.
#pragma once

// Modem lines and flow control of the caller's port, in remote mode only: flag 1 on,
// anything else off. They return the driver's code (0 when nothing was to be done).
int SetDTR(int flag);
int SetRTS(int flag);
int SetFlowControl(int flag);
