// What the caller receives and what the local window shows for the door's texts.
#include "engine/output.h"

#include "engine/caller_line.h"
#include "engine_fixture.h"

namespace engine_test {
namespace {

const std::string kEsc = "\x1b";

using OutputTest = EngineTest;

TEST_F(OutputTest, DoorPrintSendsColourTextBellAndLineEnds) {
    ConnectCaller();
    DoorPrint("A", 1, 2, 14);
    EXPECT_EQ(CallerReceives(), kEsc + "[1;33;40mA\a\r\n\r\n");
    EXPECT_EQ(door.currentForeground, 14);
    EXPECT_EQ(ScreenRow(1), "A");
    EXPECT_EQ(AttributeAt(1, 1), 0x0E);
}

TEST_F(OutputTest, ColourCodeInAnsiAndPlainMode) {
    for (int graphics : {1, 0}) {
        SCOPED_TRACE(graphics);
        SetUp();
        ConnectCaller(graphics);
        WriteCoded("@X1FHello");
        EXPECT_EQ(CallerReceives(), graphics == 1 ? kEsc + "[1;37;44mHello" : "Hello");
        EXPECT_EQ(ScreenRow(1), "Hello");
        EXPECT_EQ(AttributeAt(1, 1), 0x1F);  // bright white on blue in both modes
        TearDown();
    }
}

struct CodedCase {
    const char* text;
    const char* shown;
};

TEST_F(OutputTest, AtSignsAndUnknownWordsVanish) {
    const CodedCase cases[] = {
        {"one@@two", "onetwo"},
        {"one @ two", "one two"},  // a lone at-sign takes the space after it
        {"a@b", "a"},
        {"say @NOSUCH@ now", "say  now"},
        {"@first@x", "x"},  // macro words are upper case only
        {"end@", "end"},
    };
    for (const CodedCase& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        ConnectCaller();
        WriteCoded(c.text);
        EXPECT_EQ(CallerReceives(), c.shown);
        EXPECT_EQ(ScreenRow(1), c.shown);
        TearDown();
    }
}

// Text from outside: its colour codes act, everything else shows as typed.
TEST_F(OutputTest, ColourCodesOnlyShowMacroWordsAsTyped) {
    const CodedCase cases[] = {
        {"@CLS@@BEEP@@BEEP@ BUY NOW @USER@", "@CLS@@BEEP@@BEEP@ BUY NOW @USER@"},
        {"@X0CRED @MORE@@WAIT@", "\x1b[1;31;40mRED @MORE@@WAIT@"},
        {"a@@b @ c@", "a@@b @ c@"},
        {"@XbBLINK@Xn", "\x1b[5mBLINK\x1b[0m"},
        {"BELL\a FEED\x0c ESC\x1b[2J", "BELL FEED ESC[2J"},  // control characters left out
        {"@@X0C!", "@\x1b[1;31;40m!"},                       // "@@" is no code here
        {"END@X1", "END\x1b[0;30;44m"},  // a colour code cut off: the digit missing counts as 0
    };
    for (const CodedCase& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        ConnectCaller();
        WriteColourCodesOnly(c.text);
        EXPECT_EQ(CallerReceives(), c.shown);
        EXPECT_EQ(ScreenRow(1).find("JOHN"), std::string::npos);
        TearDown();
    }
}

TEST_F(OutputTest, OneLetterCodesAndShortCodes) {
    ConnectCaller();
    door.currentForeground = 14;
    door.currentBackground = 1;
    WriteCoded("@XbB@XiI@XnN");
    EXPECT_EQ(CallerReceives(), kEsc + "[5mB" + kEsc + "[7mI" + kEsc + "[0mN");
    EXPECT_EQ(AttributeAt(1, 1), 0x9E);  // blinking yellow on blue
    EXPECT_EQ(AttributeAt(1, 2), 0xE1);  // blue on 14: the attribute is fg + 16 x bg
    EXPECT_EQ(AttributeAt(1, 3), 0x1E);
    EXPECT_EQ(door.currentForeground, 14);
    EXPECT_EQ(door.currentBackground, 1);

    WriteCoded("@XB1x@XzQy@X");  // B is 11 (not mapped), z counts as 0; a bare @X is black on black
    EXPECT_EQ(CallerReceives(), kEsc + "[0;34;21mx" + kEsc + "[0;30;40my" + kEsc + "[0;30;40m");
    EXPECT_EQ(door.currentForeground, 0);
    EXPECT_EQ(door.currentBackground, 0);
}

TEST_F(OutputTest, KeepColourSendsNoSequence) {
    ConnectCaller();
    door.currentForeground = 10;
    door.currentBackground = 4;
    DoorPrint("same", 0, 0, kKeepColour);
    EXPECT_EQ(CallerReceives(), "same");
    EXPECT_EQ(door.currentForeground, 10);
    EXPECT_EQ(door.currentBackground, 4);
}

TEST_F(OutputTest, BackgroundOfAColourCodePersists) {
    ConnectCaller();
    DoorPrint("@X1FHello", 0, 0, 11);
    DoorPrint("next", 0, 0, 14);
    EXPECT_EQ(CallerReceives(),
              kEsc + "[1;36;40m" + kEsc + "[1;37;44mHello" + kEsc + "[1;33;44mnext");
    EXPECT_EQ(AttributeAt(1, 6), 0x1E);
}

TEST_F(OutputTest, AnsiColourMapsPcOrder) {
    EXPECT_EQ(AnsiColour(11, 0), kEsc + "[1;36;40m");
    EXPECT_EQ(AnsiColour(7, 1), kEsc + "[0;37;44m");
    EXPECT_EQ(AnsiColour(4, 6), kEsc + "[0;31;43m");
    EXPECT_EQ(AnsiColour(15, 8), kEsc + "[1;37;18m");  // backgrounds 8-15 are not mapped
}

TEST_F(OutputTest, TabColumnPadsToTheColumnOnce) {
    door.tabColumn = 10;
    DoorPrint("X", 0, 0, 7);
    EXPECT_EQ(ScreenRow(1), "         X");
    EXPECT_EQ(door.tabColumn, 0);
    DoorPrint("0123456789", 0, 0, 7);  // cursor now at column 21
    door.tabColumn = 12;
    DoorPrint("Y", 0, 0, 7);
    EXPECT_EQ(ScreenRow(1), "         X0123456789Y");
    EXPECT_EQ(door.tabColumn, 0);
}

TEST_F(OutputTest, ClearScreenSendsOneFormFeed) {
    ConnectCaller();
    DoorPrint("old", 0, 0, 7);
    CallerReceives();
    ClearScreen();
    EXPECT_EQ(CallerReceives(), "\f");
    EXPECT_EQ(ScreenRow(1), "");
    EXPECT_EQ(door.currentWindow, 1);
}

TEST_F(OutputTest, Utf8LineGetsGlyphsAndAnAnsiClear) {
    for (int graphics : {1, 0}) {
        SCOPED_TRACE(graphics);
        SetUp();
        ConnectCaller(graphics);
        door.callerUtf8 = 1;
        DoorPrint("\xc9\xcd@X0ECaf\x82\x01", 1, 1, 10);
        const std::string colours = graphics == 1 ? kEsc + "[1;32;40m" : "";
        const std::string yellow = graphics == 1 ? kEsc + "[1;33;40m" : "";
        EXPECT_EQ(CallerReceives(),
                  colours + "\xe2\x95\x94\xe2\x95\x90" + yellow + "Caf\xc3\xa9\xe2\x98\xba\a\r\n");
        EXPECT_EQ(ScreenRow(1), "\xc9\315Caf\x82\x01");  // the local screen keeps CP437
        ClearScreen();
        EXPECT_EQ(CallerReceives(), yellow + kEsc + "[H" + kEsc + "[2J");
        EXPECT_EQ(ScreenRow(1), "");
    }
}

TEST_F(OutputTest, EraseLineBacksOverTheLineOnBothScreens) {
    ConnectCaller();
    WriteCoded("abc");
    CallerReceives();
    EraseLine();
    EXPECT_EQ(CallerReceives(), "\b \b\b \b\b \b");
    EXPECT_EQ(ScreenRow(1), "");
    EraseLine();  // at column 1: nothing
    EXPECT_EQ(CallerReceives(), "");
}

TEST_F(OutputTest, LocalModeSendsNothingAndNeverChecksTheCarrier) {
    EXPECT_EXIT(
        {
            ConnectCaller();
            door.baudRate = 1;
            CallerHangsUp();  // a dead line would end a remote door
            DriverSeesHangUp();
            DoorPrint("@X1Flocal", 1, 1, 14);
            ClearScreen();
            DoorPrint("still here", 0, 0, 10);
            fprintf(stderr, "%s\n", ScreenRow(1).c_str());
            exit(0);
        },
        ::testing::ExitedWithCode(0), "still here");
}

TEST_F(OutputTest, NothingReachesThePortInLocalMode) {
    ConnectCaller();
    door.baudRate = 1;
    DoorPrint("@X1Fquiet", 1, 2, 14);
    LineFeeds(1);
    SendRemote("x");
    EXPECT_EQ(CallerReceives(), "");
}

TEST_F(OutputTest, LongTextReachesTheCallerWhole) {
    // The real clock: on the test clock every wait for room in the transmit queue jumps ahead,
    // and the door would take the reader, slower than that, for a stalled caller and end.
    ClockUseSystemTime();
    ConnectCaller(0);
    std::string text;
    for (int i = 0; i < 40000; ++i) text += static_cast<char>('a' + i % 26);
    std::string received;
    std::thread reader([&] { received = CallerReceivesBytes(2 * text.size()); });
    WriteCoded(text);
    WriteCoded(text);
    DrainCallerQueue();  // the door waits until the line has taken everything
    reader.join();
    EXPECT_EQ(received.size(), 2 * text.size());
    EXPECT_TRUE(received == text + text);
}

TEST_F(OutputTest, CarrierLossEndsTheDoor) {
    EXPECT_EXIT(
        {
            ConnectCaller();
            AtProgramEnd(DumpScreenAtExit);
            CallerHangsUp();
            DriverSeesHangUp();
            DoorPrint("lost", 0, 0, 14);
        },
        ::testing::ExitedWithCode(0), "Carrier Dropped...");
}

}  // namespace
}  // namespace engine_test
