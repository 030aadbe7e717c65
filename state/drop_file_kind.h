// The drop-file kinds: which reader start-up uses for the caller and which write-back close-down
// makes. Each kind has one row in the table of setup/dropfiles/drop_file_formats.h: its name,
// file name, reader and writer.
#pragma once

enum class DropFileKind {
    Pcb14,       // PCBOARD.SYS of PCBoard 14 (the default)
    Pcb121,      // PCBOARD.SYS of PCBoard 12, port COM1
    Pcb122,      // PCBOARD.SYS of PCBoard 12, port COM2
    DoorSys,     // DOOR.SYS
    Wildcat,     // CALLINFO.BBS of Wildcat!
    Rbbs,        // DORINFOx.DEF of RBBS-PC
    Door32,      // DOOR32.SYS
    ChainTxt,    // CHAIN.TXT of WWIV
    DoorFileSr,  // DOORFILE.SR of Solar Realms
    SfDoors,     // SFDOORS.DAT of SpitFire
    TriBbs,      // TRIBBS.SYS of TriBBS
    ExitInfo,    // EXITINFO.BBS of QuickBBS / RemoteAccess, with DORINFO1.DEF beside it
    Local,       // no drop file: the sysop logs in on the local screen
};

// True for PCBOARD.SYS of PCBoard 12 (either port).
inline bool IsPcbSys12(DropFileKind kind) {
    return kind == DropFileKind::Pcb121 || kind == DropFileKind::Pcb122;
}
