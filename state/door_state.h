// DoorState: the one record of caller data, BBS flags, connection, time, door settings and the
// caller I/O engine's working fields. There is one instance, `door`, for the life of the
// program; every module reads and writes its fields directly.
#pragma once

#include <cstdint>
#include <string>

#include "state/drop_file_kind.h"
#include "state/fixed_text.h"

// The single-precision "number" type of the record; printed without a decimal point when whole.
using Number = float;

// baudRate of a remote caller whose drop file gives no rate: the port set-up takes the line's own.
constexpr int32_t kRateNotGiven = -1;

// Flag values: BBS flags and the sysop's toggles hold -1 (on) or 0 (off).
constexpr int16_t kFlagOn = -1;
constexpr int16_t kFlagOff = 0;

struct DoorState {
    // Caller record (drop-file readers or the local log-in).
    std::string userName;
    std::string firstName;
    std::string lastName;
    FixedText<24> city;
    FixedText<12> password;
    FixedText<13> dataPhone;
    FixedText<13> homePhone;
    FixedText<20> lastDateOn;
    FixedText<5> lastTimeOn;
    FixedText<1> expertFlag;
    FixedText<5> defaultProtocol;
    int32_t securityLevel = 0;
    int16_t timesOn = 0;
    int16_t pageLength = 0;
    int16_t uploadCount = 0;
    int16_t downloadCount = 0;
    double bytesLeft = 0;
    FixedText<20> expDate;
    FixedText<50> conferences;
    double downloadBytes = 0;
    double uploadBytes = 0;
    double byteLimit = 0;
    int16_t conferenceNumber = 0;
    FixedText<10> doorSysExpiry;
    int32_t messageNumber = 0;
    int16_t callInfo9 = 0;
    FixedText<5> callInfo10;
    int16_t callInfo13 = 0;
    double callInfo14 = 0;
    FixedText<10> callInfo21;
    int16_t callInfo24 = 0;
    Number userRecordNumber = 0;
    Number nodeNumber = 0;

    // BBS status flags (-1 on, 0 off).
    int16_t screenDisplay = 0;
    int16_t printerOn = 0;
    int16_t pageBell = 0;
    int16_t callerAlarm = 0;
    int16_t sysopNext = 0;
    int16_t exitToDos = 0;

    // Connection. baudRate 1 means local mode (kRateNotGiven until the port set-up).
    int32_t baudRate = 0;
    int32_t lockedBaud = 0;
    std::string comPortName;
    Number comPort = 0;
    Number dataBits = 0;

    // Time of the visit, in minutes (minutes of the day are counted from midnight of the
    // start-up day, so they pass 1439 after midnight).
    Number minutesAllowed = 0;
    Number logoffMinute = 0;
    Number minutesLeft = 0;
    Number timeAdjustment = 0;
    std::string doorStartTime;

    // Door settings and environment.
    std::string dropFilePath;
    std::string boardName;
    std::string sysopFirstName;
    std::string sysopLastName;
    std::string sysopName;
    DropFileKind dropFileKind = DropFileKind::Pcb14;
    std::string commandLine;
    Number fileSharing = 0;
    int safeAds = 0;  // 1: Read shows the ads' colour codes, their macro words as typed
    Number graphicsMode = 0;
    std::string programName;
    std::string programVersion;
    std::string inUseFileName;
    Number inUseFileMade = 0;
    int multiNode = 0;          // 1: no in-use marker; every node may be inside at once
    std::string nodeDirectory;  // this visit's work directory under MULTINODE, else ""
    uint16_t videoSegment = 0;
    int16_t currentWindow = 0;

    // Caller I/O engine state.
    std::string inputText;
    std::string allowedKeys;
    std::string allKeys;
    int inputColour = 0;
    int currentForeground = 0;
    int currentBackground = 0;
    std::string timeCheckArmed;
    std::string echoMask;
    int filterControlKeys = 0;
    int suppressInputNewline = 0;
    int tabColumn = 0;
    int keyboardTimeout = 0;
    std::string fileNotFoundText;
    int lastTimeWarning = 0;
    std::string commandWord;
    std::string commandArgument;
    std::string commandResult;
    int clearStyle = 0;
    int callerUtf8 = 0;         // 1: the caller's line carries UTF-8 (the UTF8 item), else CP437
    bool sysopConsole = false;  // the terminal is the sysop's: status line and sysop keys
    std::string codeKey;        // the key string of the CODE command
};

// The program's one DoorState.
extern DoorState door;

// Puts every field back to its program-start value (tests use this between cases).
void ResetDoorState();
