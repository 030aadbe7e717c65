// The names of the drop-file kinds.
#include "state/drop_file_kind.h"

// Maps each drop-file kind to its fixed name through a switch with no default, so a compiler that
// warns about unhandled enumerators can point out a newly added kind. The names are literals, so
// the views stay valid throughout the run.
std::string_view DropFileKindName(DropFileKind kind) {
    switch (kind) {
        case DropFileKind::Pcb14:
            return "PCB14";
        case DropFileKind::Pcb121:
            return "PCB121";
        case DropFileKind::Pcb122:
            return "PCB122";
        case DropFileKind::DoorSys:
            return "DOORSYS";
        case DropFileKind::Wildcat:
            return "WILDCAT";
        case DropFileKind::Rbbs:
            return "RBBS";
        case DropFileKind::Door32:
            return "DOOR32";
        case DropFileKind::ChainTxt:
            return "CHAINTXT";
        case DropFileKind::DoorFileSr:
            return "DOORFILESR";
        case DropFileKind::SfDoors:
            return "SFDOORS";
        case DropFileKind::TriBbs:
            return "TRIBBS";
        case DropFileKind::ExitInfo:
            return "EXITINFO";
        case DropFileKind::Local:
            return "LOCAL";
    }
    // Reached only by a value that matches no enumerator, such as a cast integer.
    return "";
}
