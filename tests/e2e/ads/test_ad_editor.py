"""The ad editor: typing, Full, List, Re-edit with its line selection, and Abort."""

import os

from doorlib import (ABORT_QUESTION, Door, EDIT_MENU_LINES, EDIT_PROMPT, MENU_PROMPT,
                     PRESS_ANY_KEY)

RULER = "    (" + "-" * 70 + ")"
INSTRUCTIONS = ["Type the ad you wish to enter in the Tolvane's door, 70 characters a line, 10",
                "lines max. When complete, enter a blank line for the edit menu."]


def prompt_of(k):
    return "%2d.>:" % k


def wait_edit_menu(door):
    """Waits for the edit menu as the last thing on the screen and checks its rows."""
    door.wait_prompt(EDIT_PROMPT)
    rows = [r for r in door.screen()[:23]]
    while rows and not rows[-1]:
        rows.pop()
    assert rows[-11:] == EDIT_MENU_LINES + ["", rows[-3], "", EDIT_PROMPT], "\n".join(rows)
    assert rows[-3].startswith("Minutes Remaining: ")


def start_editor(tmp_name="John Smith"):
    door = Door()
    door.start()
    door.login(name=tmp_name)
    door.type("e")
    door.wait_for(" 1.>:")
    return door


def type_ad(door, lines):
    for k, text in enumerate(lines, 1):
        door.wait_for(prompt_of(k))
        door.line(text)
    if len(lines) < 10:
        door.wait_for(prompt_of(len(lines) + 1))
        door.key("Enter")
    wait_edit_menu(door)


def test_enter_at_once_gives_an_edit_menu_without_ad():
    door = start_editor()
    try:
        screen = door.screen()
        assert screen[0:4] == INSTRUCTIONS + [RULER, " 1.>:"]
        assert door.colours_of(INSTRUCTIONS[0]) == {10}
        assert door.colours_of(RULER.strip()) == {14}
        assert door.colours_of(" 1.>:") == {10}
        door.key("Enter")
        wait_edit_menu(door)
        screen = door.screen()
        assert screen[4] == "" and screen[5:12] == EDIT_MENU_LINES
        assert screen[12] == "" and screen[13].startswith("Minutes Remaining: ")
        assert screen[14] == "" and screen[15] == EDIT_PROMPT
        assert door.colours_of(EDIT_MENU_LINES[2]) == {14}
        assert door.colours_of(EDIT_PROMPT) == {15}

        # L with no ad: only a cleared screen and the edit menu again.
        door.type("l")
        door.wait_for(INSTRUCTIONS[0], gone=True)
        wait_edit_menu(door)
        assert door.screen()[0:9] == [""] + EDIT_MENU_LINES + [""]
        # R and S: the edit menu again, below the last one; nothing is saved.
        for key in "RS":
            door.type(key)
            door.wait_for(EDIT_PROMPT + key)
            wait_edit_menu(door)
            assert INSTRUCTIONS[0] not in door.text()
        assert not os.path.exists(door.path("TOLVANES.DAT"))
        # Only A then Y leaves the editor.
        door.type("a")
        door.wait_for(ABORT_QUESTION)
        door.type("x")  # neither Y nor N: the question again
        door.wait_for(ABORT_QUESTION + " x\n\n" + ABORT_QUESTION)
        door.type("n")
        wait_edit_menu(door)
        door.type("A")
        door.wait_prompt(ABORT_QUESTION)
        door.type("Y")
        door.wait_for(MENU_PROMPT)
        assert not os.path.exists(door.path("TOLVANES.DAT"))
    finally:
        door.close()


def test_ten_lines_end_with_full_and_list_shows_them():
    door = start_editor()
    try:
        lines = ["Line %d of the ad" % k for k in range(1, 10)] + ["x" * 75]
        type_ad(door, lines)
        lines[9] = "x" * 70  # the 71st character on is refused
        rows = door.rows_from("10.>:", 5)
        assert rows == ["10.>:" + lines[9], "", "Full", "", EDIT_MENU_LINES[0]]
        assert "11.>:" not in door.text()
        door.type("L")
        door.wait_for(PRESS_ANY_KEY)
        screen = door.screen()
        assert screen[0:10] == [prompt_of(k) + lines[k - 1] for k in range(1, 11)]
        assert screen[10] == "" and screen[11].strip() == PRESS_ANY_KEY
        assert door.colours_of(prompt_of(1) + lines[0]) == {14}
        door.type("z")
        wait_edit_menu(door)
    finally:
        door.close()


def test_reedit_chooses_lines_by_exact_number():
    door = start_editor()
    try:
        type_ad(door, ["First line", "Second line", "Third line"])
        door.type("r")
        door.wait_for("Edit Which Line==>")
        screen = door.screen()
        assert screen[0:6] == ["Select line number to re-edit:", " 1.>:First line",
                               " 2.>:Second line", " 3.>:Third line", "", "Edit Which Line==>"]
        for answer in ["01", " 1", "0", "11", ""]:
            door.type(answer)
            if answer:
                door.wait_for("Edit Which Line==>" + answer)
            door.key("Enter")
            door.wait_for("Edit Which Line==>" + answer + "\n", gone=bool(answer))
            screen = door.wait_for("Edit Which Line==>")
            assert screen.split("\n")[0:6] == ["Select line number to re-edit:",
                                               " 1.>:First line", " 2.>:Second line",
                                               " 3.>:Third line", "", "Edit Which Line==>"]
            assert "currently is:" not in screen
        door.line("2")
        door.wait_for(" 2.>:\n")
        rows = door.rows_from("Line 2 currently is:", 8)
        assert rows == ["Line 2 currently is:", "", " 2.>:Second line", "",
                        "Enter NEW text for line number 2:", "", RULER, " 2.>:"]
        # Line k emptied: the ad ends before it; given text again, the later lines are back.
        door.key("Enter")
        wait_edit_menu(door)
        door.type("l")
        door.wait_for(PRESS_ANY_KEY)
        assert door.screen()[0:3] == [" 1.>:First line", "", " " * 25 + PRESS_ANY_KEY]
        door.type(" ")
        wait_edit_menu(door)
        door.type("r")
        door.wait_for("Edit Which Line==>")
        assert door.screen()[1:3] == [" 1.>:First line", ""]
        door.line("2")
        door.wait_for(" 2.>:\n")
        door.line("New second")
        wait_edit_menu(door)
        door.type("L")
        door.wait_for(PRESS_ANY_KEY)
        assert door.screen()[0:3] == [" 1.>:First line", " 2.>:New second", " 3.>:Third line"]
    finally:
        door.close()


def test_reedit_line_1_to_empty_asks_and_n_returns_to_line_1():
    door = start_editor()
    try:
        type_ad(door, ["Only line"])
        door.type("r")
        door.wait_for("Edit Which Line==>")
        door.line("1")
        door.wait_for("Enter NEW text for line number 1:")
        door.wait_for(" 1.>:\n")
        door.key("Enter")
        door.wait_for(ABORT_QUESTION)
        assert door.colours_of(ABORT_QUESTION) == {15}
        door.type("N")
        door.wait_for(ABORT_QUESTION + " N\nLine 1 currently is:")
        rows = door.rows_from(ABORT_QUESTION + " N", 9)
        assert rows[1:] == ["Line 1 currently is:", "", " 1.>:", "",
                            "Enter NEW text for line number 1:", "", RULER, " 1.>:"]
        door.key("Enter")
        door.wait_prompt(ABORT_QUESTION)
        assert door.text().count(ABORT_QUESTION) == 2
        door.type("y")
        door.wait_for(MENU_PROMPT)
        assert not os.path.exists(door.path("TOLVANES.DAT"))
    finally:
        door.close()
