// The drop-file formats read into DoorState: each Parse… fills the caller record, the BBS flags,
// local or remote mode (baudRate 1 and comPort 0 for local, else the port speed and port), the
// data bits, the first and last names and the flags a format lacks. They throw DropFileDamage
// when the file is too short or a value is not what the format says. ReadDropFileFields of
// setup/dropfiles/drop_files.h wraps them with the file and its stops.
#pragma once

#include <string>
#include <string_view>

#include "setup/dropfiles/drop_file_lines.h"

constexpr size_t kPcbRecordSize = 128;
constexpr size_t kExitInfoSize = 903;
constexpr size_t kExitInfoSecurity = 373;   // word: the user record's security level
constexpr size_t kExitInfoTimeLimit = 435;  // word: the call's time limit in minutes

// A text field of PCBOARD.SYS: its bytes with trailing blanks and NULs removed (boards pad
// with either), without control characters.
std::string PcbTextField(std::string_view record, size_t offset, size_t size);
// PCBOARD.SYS of version 14: the 128-byte record.
void ParsePcbSys14(std::string_view bytes);
// PCBOARD.SYS of version 12; the port comes from dropFileKind (PCB121 COM1, PCB122 COM2).
void ParsePcbSys12(std::string_view bytes);
// DOOR.SYS: 31 lines.
void ParseDoorSys(std::string_view bytes);
// CALLINFO.BBS: 29 lines.
void ParseCallInfo(std::string_view bytes);
// DORINFOx.DEF: 12 lines.
void ParseDorInfo(std::string_view bytes);
// DOOR32.SYS: 11 lines.
void ParseDoor32(std::string_view bytes);
// CHAIN.TXT (WWIV): 30 lines.
void ParseChainTxt(std::string_view bytes);
// DOORFILE.SR (Solar Realms): 8 lines.
void ParseDoorFileSr(std::string_view bytes);
// SFDOORS.DAT (SpitFire): 32 lines.
void ParseSfDoors(std::string_view bytes);
// TRIBBS.SYS (TriBBS): 19 lines.
void ParseTriBbs(std::string_view bytes);
// EXITINFO.BBS (QuickBBS / RemoteAccess): the 903-byte record, read over what ParseDorInfo took
// from the DORINFO1.DEF beside it: the caller's time and security level.
void ParseExitInfo(std::string_view bytes);
// The DORINFO1.DEF written beside an EXITINFO.BBS: in its folder, in upper case, or in lower
// case when only that name is there.
std::string ExitInfoCompanionPath(const std::string& exitInfoPath);
// Throws DropFileDamage unless bytes is an EXITINFO.BBS record of its one size.
void CheckExitInfoSize(std::string_view bytes);
// The caller's line DOOR32.SYS named ("fd:N", or "stdio" for a handle of -1 with comm type 0);
// "" for a local caller and when TOLVANES_COM1 names the line instead.
const std::string& Door32LineDevice();

// The lines of a text drop file; the file is damaged unless it holds at least count of them.
DropFileLines LinesOfFile(std::string_view bytes, int count);

// The number formed by the digits of text from index `at` on ("COM12:" at 3 gives 12); 0 when
// no digit stands there.
int DigitsAt(std::string_view text, size_t at);
// The number formed by the digits at the end of text ("COM2" gives 2); 0 when it ends otherwise.
int TrailingDigits(std::string_view text);

// Local mode (baudRate 1, comPort 0) when local; else the port and the rate, held within range.
void SetCallerLine(bool local, double port, double rate);
// A name line of the formats that give a real name and an alias: the real name, or the alias
// when the real name is empty; a file that gives neither is damaged.
std::string CallerName(const DropFileLines& file, int realName, int alias);
// The node number on line n, which must lie within 0 to 99999 as one of -N must: the in-use
// marker and the node directory name it, and a marker with another node in it could never be
// taken over. Outside that range the file is damaged. The value is kept as written (a fraction
// too), for the write-back.
double NodeNumber(const DropFileLines& file, int n);
// A yes/no value of the newer formats: a text starting with Y or T ("Y", "YES", "TRUE" in any
// letter case) or a number other than 0.
bool YesValue(const DropFileLines& file, int n);

// Cuts firstName and lastName from userName at its first blank. Without a blank, firstName is
// the whole name, and so is lastName when wholeLastWhenSingle (else lastName stays empty).
void SplitUserName(bool wholeLastWhenSingle);

// The end of the older text formats (DOOR.SYS, CALLINFO.BBS): local mode when local, else the
// port and the rate as the file gave them; the names cut with SplitUserName(true).
void EndOlderFormat(bool local, int port, int32_t rate);
// The end of the newer text formats (CHAIN.TXT, DOORFILE.SR, SFDOORS.DAT, TRIBBS.SYS):
// SetCallerLine, the names cut with SplitUserName(false), and neither page bell nor caller
// alarm, which these formats do not give.
void EndNewerFormat(bool local, double port, double rate);
