"""Kestrun end to end: the sysop's dialogue on a pseudo-terminal, screen by screen, and the two
files it writes, byte for byte."""

import os
import re
import subprocess

import pexpect
import pytest

KESTRUN = os.environ.get("KESTRUN_BIN", "build/kestrun")

CLEAR = b"\x1b[2J\x1b[H"
SGR = re.compile(rb"\x1b\[[0-9;]*m")

HEADING = [
    "                       Kestrun Version 1.0 - Door Installer",
    "               Door Installation Utility For The Tolvane's Online Door",
]
RULE = "_" * 80
CHECK = "                 PLEASE BE SURE THE INFORMATION BELOW IS CORRECT."
BATCH_CHECK = "                   PLEASE BE SURE THE INFORMATION BELOW IS CORRECT."
YOUR_SETUP = "Your Tolvane's setup . . ."
MORE = "Press [ENTER] for more . . ."
CONTINUE = " Do you wish to [C]ontinue Tolvane's installation or [R]e-edit configuration? "
TITLE_PROMPT = "                        Continue Tolvane's installation (Y/N)? "
ANOTHER = "Create another Tolvane's configuration for additional nodes (Y/N)? "
CONFIG_PROMPTS = [
    "Enter path & filename for configuration file: ",
    "Enter full path & filename of door interface file: ",
    "What is the name of your BBS? ",
    "What is the SysOp's FIRST name? ",
    "What is the SysOp's LAST name? ",
    "Enter communication port number for this configuration (1-8): ",
    "Enter the locked baud rate of your modem (0 if not locked): ",
]
BATCH_PROMPTS = [
    "Enter path & filename for batch file: ",
    "Enter full path to your Tolvane's directory (C:\\BBS\\TOLVANES): ",
    "Enter full path to your BBS directory (C:\\BBS): ",
    "Enter the name of your BBS start up batch file (BOARD): ",
]
CLOSING = [
    "Thank you for using Kestrun, we hope you found this utility to make",
    "installing and configuring the Tolvane's online door extremely easy. You may",
    "rerun this utility at anytime if you wish to change your current Tolvane's",
    "configuration.",
]


def banner(title):
    return [RULE, RULE, title]


def welcome_page_1():
    return [
        "                     W e l c o m e   T o   T o l v a n e ' s !",
        "                     _________________________________________",
        "",
        "Tolvane's is the ultimate classified advertising door, it offers features found",
        "no where else, including the following:",
        "",
        "- Support for most all popular door interface file formats, including RBBS-PC,",
        "  PCBoard 11.8 and up, Wildcat!, TriBBS and more! Supports the DOOR.SYS standard",
        "  which makes it compatible with practically any BBS type.",
        "",
        "- Unlimited ad database, you are only limited by drive space available.",
        "",
        "- Supports non-standard interrupt and IRQ levels and COM ports 1-8, also",
        "  supports baud rates up to 115,200 locked DTE using NO fossil driver!",
        "",
        "- Fully supports multinode Bulletin Board Systems and thus locks and unlocks",
        "  it's files appropriately.",
        "",
        "- Easy to setup and maintain.",
        "",
        "All of the above listed features and more are available in the Tolvane's online",
        "door. This easy to use installation utility, will have you up and running in no",
        "",
        MORE,
        "",
    ]


def welcome_page_2():
    return [
        "time at all, the installation process will create the required configuration",
        "and batch files to run the door, please be sure to follow the instructions",
        "included within the KESTRUN.DOC file before beginning installation.",
        "",
        MORE,
        "",
    ]


def title_screen(answer):
    return HEADING + [
        "",
        "        * Please read the KESTRUN.DOC file before beginning installation! *",
        "",
        TITLE_PROMPT + answer,
        "",
    ]


def config_setup(a):
    return (
        HEADING
        + banner("                                (CONFIGURATION SETUP)")
        + [
            "The following information is required in order to setup Tolvane's to meet your",
            "needs...",
            "",
            CONFIG_PROMPTS[0] + a[0],
            "",
            "Note: The following can be PCBOARD.SYS, DORINFOx.DEF, CALLINFO.BBS or DOOR.SYS.",
            CONFIG_PROMPTS[1] + a[1],
        ]
        + sum((["", p + v] for p, v in zip(CONFIG_PROMPTS[2:], a[2:])), [])
        + [""]
    )


def summary_top(title, check):
    return HEADING + banner(title) + [check, "", YOUR_SETUP, ""]


def config_summary_1(a):
    labels = [
        "Configuration filename & path   : ",
        "Door interface filename & path  : ",
        "The name of your BBS is         : ",
        "System operators FIRST name is  : ",
        "System operators LAST name is   : ",
    ]
    return (
        summary_top("                              (CONFIGURATION SUMMARY)", CHECK)
        + sum(([label + value, ""] for label, value in zip(labels, a)), [])
        + ["Communication port to be used   : " + a[5], "", " " + MORE, ""]
    )


def config_summary_2(a, answer):
    return (
        summary_top("                              (CONFIGURATION SUMMARY)", CHECK)
        + ["Communication port locked baud  : " + a[6]]
        + [""] * 11
        + [CONTINUE + answer, ""]
    )


def batch_setup(b):
    return (
        HEADING
        + banner("                                 (BATCH FILE SETUP)")
        + [
            "The following configuration information is needed to properly configure the",
            "batch files Tolvane's uses...",
            "",
            BATCH_PROMPTS[0] + b[0],
            "",
            BATCH_PROMPTS[1] + b[1],
            "",
            BATCH_PROMPTS[2] + b[2],
            "",
            "Note: No filename extension is necessary at the prompt below. If the information",
            "      does not apply, enter a carriage return...",
            BATCH_PROMPTS[3] + b[3],
            "",
        ]
    )


def batch_summary(b, answer):
    return summary_top("                              (BATCH FILE SETUP SUMMARY)", BATCH_CHECK) + [
        "Batch file filename & path      : " + b[0],
        "",
        "Path to your Tolvane's directory: " + b[1],
        "",
        "Path to your BBS directory      : " + b[2],
        "",
        "Name of your BBS batch file     : " + b[3],
        "",
        "",
        "",
        "",
        "",
        CONTINUE + answer,
        "",
    ]


def save_screen(a, b):
    return (
        HEADING
        + banner("                                   (SAVE SETUP)")
        + [
            "                 YOUR CONFIGURATION INFORMATION IS BEING SAVED...",
            "",
            "Creating Tolvane's configuration file  : " + a[0],
            "",
            "Creating Tolvane's start up batch file : " + b[0],
            "",
            "Initializing Tolvane's files, please wait...",
            "",
        ]
    )


def completion(answer):
    return (
        HEADING
        + banner("                               (INSTALLATION COMPLETE)")
        + [
            "Your Tolvane's installation is complete! Refer to TOLVANES.DOC for instructions",
            "on using the Tolvane's online door.",
            "",
            ANOTHER + answer,
            "",
        ]
    )


def config_bytes(a):
    return "".join(v + "\r\n" for v in a[1:]).encode()


def batch_bytes(a, b):
    lines = [
        "@ECHO OFF",
        "CD " + b[1],
        "TOLVANES " + a[0],
        "IF EXIST TOLVANES.TXT DEL TOLVANES.TXT",
        "IF EXIST TOLVANES.ZIP DEL TOLVANES.ZIP",
        "IF EXIST TOLVANES.TMP DEL TOLVANES.TMP",
        "CD " + b[2],
    ] + ([b[3]] if b[3] else [])
    return "".join(line + "\r\n" for line in lines).encode()


class Session:
    """kestrun on a pseudo-terminal; every answer is typed once its prompt is on the screen."""

    def __init__(self, cwd):
        self.child = pexpect.spawn(
            KESTRUN, cwd=str(cwd), dimensions=(25, 80), timeout=10, env={"TERM": "ansi"}
        )
        self.log = bytearray()
        self.child.logfile_read = self

    def write(self, data):
        self.log.extend(data)

    def flush(self):
        pass

    def answer(self, prompt, text):
        self.child.expect_exact(prompt.encode())
        self.child.sendline(text.encode())
        self.child.expect_exact(text.encode() + b"\r\n")

    def answers(self, prompts, texts):
        for prompt, text in zip(prompts, texts):
            self.answer(prompt, text)

    def finish(self):
        self.child.expect(pexpect.EOF)
        self.child.close()
        return self.child.exitstatus

    def screens(self):
        """The raw output cut at each clear (text before the first clear dropped)."""
        return bytes(self.log).split(CLEAR)[1:]


def screen_lines(raw):
    return SGR.sub(b"", raw).decode().split("\r\n")


# Answers with shell metacharacters: they must land in the files as typed and run nothing.
NODE1 = [
    "NODE1.CFG",
    "C:\\PCB\\PCBOARD.SYS",
    "Joe's > Board & Co | $(touch PWNED1)",
    "Sam; touch PWNED2",
    "`touch PWNED3`",
    "1",
    "0",
]
FIRST_TRY = ["WRONG.CFG", "C:\\X\\DOOR.SYS", "Wrong", "W", "W", "9", "9"]
BATCH1 = ["NODE1.BAT", "C:\\BBS\\TOLVANES && touch PWNED4", "C:\\BBS >> PWNED5", ""]
BATCH_FIRST_TRY = ["WRONG.BAT", "C:\\NO", "C:\\NO", "NOPE"]
NODE2 = ["NODE2.CFG", "C:\\PCB2\\DORINFO1.DEF", "Node Two", "Ann", "Op", "2", "38400"]
BATCH2 = ["NODE2.BAT", "C:\\BBS\\TOLVANES", "C:\\BBS", " "]


def test_whole_dialogue_with_loops_re_edits_and_a_second_node(tmp_path):
    s = Session(tmp_path)
    s.answer(MORE, "")
    s.answer(MORE, "")
    for refused in ["yes", " Y", ""]:
        s.answer(TITLE_PROMPT, refused)
    s.answer(TITLE_PROMPT, "y")
    s.answers(CONFIG_PROMPTS, FIRST_TRY)
    s.answer(" " + MORE, "ignored text")
    s.answer(CONTINUE, "x")
    s.answer(CONTINUE, "r")
    s.answers(CONFIG_PROMPTS, NODE1)
    s.answer(" " + MORE, "")
    s.answer(CONTINUE, "C")
    s.answers(BATCH_PROMPTS, BATCH_FIRST_TRY)
    s.answer(CONTINUE, "continue")
    s.answer(CONTINUE, "R")
    s.answers(BATCH_PROMPTS, BATCH1)
    s.answer(CONTINUE, "c")
    s.answer(ANOTHER, "maybe")
    s.answer(ANOTHER, "Y")
    s.answers(CONFIG_PROMPTS, NODE2)
    s.answer(" " + MORE, "")
    s.answer(CONTINUE, "c")
    s.answers(BATCH_PROMPTS, BATCH2)
    s.answer(CONTINUE, "C")
    s.answer(ANOTHER, "N")
    assert s.finish() == 0

    raw = s.screens()
    expected = [
        None,  # start-up notice, checked below
        welcome_page_1(),
        welcome_page_2(),
        title_screen("yes"),
        title_screen(" Y"),
        title_screen(""),
        title_screen("y"),
        config_setup(FIRST_TRY),
        config_summary_1(FIRST_TRY)[:-2] + [" " + MORE + "ignored text", ""],
        config_summary_2(FIRST_TRY, "x"),
        config_summary_2(FIRST_TRY, "r"),
        config_setup(NODE1),
        config_summary_1(NODE1),
        config_summary_2(NODE1, "C"),
        batch_setup(BATCH_FIRST_TRY),
        batch_summary(BATCH_FIRST_TRY, "continue"),
        batch_summary(BATCH_FIRST_TRY, "R"),
        batch_setup(BATCH1),
        batch_summary(BATCH1, "c"),
        save_screen(NODE1, BATCH1),
        completion("maybe"),
        completion("Y"),
        config_setup(NODE2),
        config_summary_1(NODE2),
        config_summary_2(NODE2, "c"),
        batch_setup(BATCH2),
        batch_summary(BATCH2, "C"),
        save_screen(NODE2, BATCH2),
        completion("N"),
        CLOSING + [""],
    ]
    assert len(raw) == len(expected)
    notice = screen_lines(raw[0])
    assert len(notice) == 3 and notice[2] == ""
    for i, (got, want) in enumerate(zip(raw[1:], expected[1:]), start=1):
        assert screen_lines(got) == want, f"screen {i}"

    # Colours: 16 PC colours on black.
    assert raw[0].startswith(b"\x1b[0;96;40m")
    assert raw[1].startswith(b"\x1b[0;97;40m") and b"\x1b[0;94;40m\r\nTolvane's" in raw[1]
    for screen in raw[3:-1]:
        assert screen.startswith(b"\x1b[0;95;40m" + HEADING[0].encode())
    assert b"\x1b[0;93;40m" + RULE.encode() in raw[7]
    assert b"\x1b[0;97;40m\r\n" + CONFIG_PROMPTS[0].encode() in raw[7]
    assert b"\x1b[0;92;40mConfiguration filename" in raw[12]
    assert b"\x1b[0;97;40m\r\n" + CONTINUE.encode() in raw[13]
    assert raw[-1].startswith(b"\x1b[0;92;40mThank you") and raw[-1].endswith(b"\x1b[0;37;40m\x1b[0m")

    # The files, byte for byte; only these four, nothing run by any answer.
    assert (tmp_path / "NODE1.CFG").read_bytes() == config_bytes(NODE1)
    assert (tmp_path / "NODE1.BAT").read_bytes() == batch_bytes(NODE1, BATCH1)
    assert (tmp_path / "NODE2.CFG").read_bytes() == config_bytes(NODE2)
    assert (tmp_path / "NODE2.BAT").read_bytes() == batch_bytes(NODE2, BATCH2)
    assert (tmp_path / "NODE1.BAT").read_bytes().count(b"\r\n") == 7
    assert (tmp_path / "NODE2.BAT").read_bytes().endswith(b"CD C:\\BBS\r\n \r\n")
    assert sorted(p.name for p in tmp_path.iterdir()) == [
        "NODE1.BAT",
        "NODE1.CFG",
        "NODE1.sh",
        "NODE2.BAT",
        "NODE2.CFG",
        "NODE2.sh",
    ]


def test_no_at_the_title_closes_at_once(tmp_path):
    s = Session(tmp_path)
    s.answer(MORE, "")
    s.answer(MORE, "")
    s.answer(TITLE_PROMPT, "n")
    assert s.finish() == 0
    assert screen_lines(s.screens()[-1]) == CLOSING + [""]
    assert list(tmp_path.iterdir()) == []


def test_end_of_input_in_the_middle_ends_in_order(tmp_path):
    s = Session(tmp_path)
    s.answer(MORE, "")
    s.answer(MORE, "")
    s.answer(TITLE_PROMPT, "Y")
    s.answers(CONFIG_PROMPTS[:3], NODE2[:3])
    s.child.expect_exact(CONFIG_PROMPTS[3].encode())
    s.child.sendeof()
    assert s.finish() == 0
    tail = screen_lines(s.screens()[-1])
    assert tail[-7:] == [
        CONFIG_PROMPTS[3],
        "Input ended before this configuration was saved: no files were written for it.",
    ] + CLOSING + [""]
    assert list(tmp_path.iterdir()) == []


def test_piped_answers_and_a_file_that_cannot_be_written(tmp_path):
    node = ["missing/NODE.CFG"] + NODE2[1:]
    batch = ["NODE.BAT", "C:\\BBS\\TOLVANES", "C:\\BBS", "BOARD"]
    script = ["", "", "Y"] + node + ["", "C"] + batch + ["C", "N"]
    result = subprocess.run(
        [KESTRUN],
        cwd=tmp_path,
        input="".join(line + "\r\n" for line in script).encode(),
        capture_output=True,
        timeout=30,
    )
    assert result.returncode == 1  # a file was not written: no success
    out = SGR.sub(b"", result.stdout).decode()
    # Each answer ends its prompt's line even though nothing echoed it.
    assert "\n" + TITLE_PROMPT + "\n" in out
    save = out.split("\x1b[2J\x1b[H")[-3]
    assert (
        "Creating Tolvane's configuration file  : missing/NODE.CFG\n"
        "Could not write the configuration file missing/NODE.CFG: No such file or directory\n"
        "\nCreating Tolvane's start up batch file : NODE.BAT\n"
    ) in save
    assert "Could not write the configuration file missing/NODE.CFG" in out.split("\x1b[2J\x1b[H")[-2]
    # Answers fed with CR LF keep no CR.
    assert (tmp_path / "NODE.BAT").read_bytes() == batch_bytes(node, batch)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["NODE.BAT", "NODE.sh"]


def test_interrupt_puts_the_terminal_colours_back(tmp_path):
    s = Session(tmp_path)
    s.answer(MORE, "")
    s.child.expect_exact(MORE.encode())
    s.child.sendintr()
    assert s.finish() == 0
    assert bytes(s.log).endswith(b"\x1b[0m\r\n")
