/*
 * Turns the text of an action script into a list of actions and then plays them on the open
 * windows as user input. Parsing goes line by line: a line is split into words, the first word
 * selects the action's form, and the action keeps its line number. Running is a separate pass that
 * looks up the rollout and control afresh for each action, because earlier actions may have
 * changed what is open. Both passes stop at the first error and put the script's name and line
 * before the message. Verbs of the material editor are handed on to its own parser and runner.
 */
#include "UiScript.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "MaterialEditorScript.h"
#include "land/NodeListBoxView.h"
#include "platform/base/MString.h"
#include "platform/core/Interface.h"
#include "platform/scene/Scene.h"
#include "platform/ui/CustEdit.h"
#include "platform/ui/RolloutPanel.h"
#include "platform/ui/Spinner.h"
#include "platform/viewport/Viewport.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Window.h"

namespace {

// Steps of one spinner drag at most (a pixel per step).
constexpr int kMaxDragSteps = 10000;

// Splits a line into words; quoted words keep their blanks. False for a quote
// that does not end.
bool Words(const std::string& line, std::vector<std::string>& words) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // The carriage return counts as a blank, so a script with Windows line ends reads the
        // same; getline strips only the newline.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            // There is no escape, so a quoted word cannot hold a quote itself. An empty pair of
            // quotes gives an empty word, which still counts as a word for the checks on their
            // number.
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos) return false;
            words.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            // A quote or a '#' also ends a plain word: ab"c d" becomes the two words ab and c d,
            // and 12#x becomes 12.
            size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' &&
                   line[end] != '\r' && line[end] != '#' && line[end] != '"')
                ++end;
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

bool Integer(const std::string& word, long low, long high, int& out) {
    if (word.empty()) return false;
    // strtol reports overflow only through errno, which it does not clear on success, so it is
    // cleared here first.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    // The whole word must be a number: 12x stops at the x and is refused. The range is checked on
    // the long, before the cast, and out keeps its old value on failure.
    if (*end || errno == ERANGE || v < low || v > high) return false;
    out = static_cast<int>(v);
    return true;
}

// Gives the virtual key of a name, or 0 for an unknown one, which the caller takes as the error.
int KeyCode(const std::string& name) {
    struct Key {
        const char* name;
        int vk;
    };
    static const Key keys[] = {{"Return", VK_RETURN},
                               {"Escape", VK_ESCAPE},
                               {"Tab", VK_TAB},
                               {"Back", VK_BACK},
                               {"Delete", VK_DELETE}};
    for (const Key& k : keys)
        if (name == k.name) return k.vk;
    // For capital letters and digits the virtual key equals the character code, so the character
    // is returned as it is. Small letters are refused because their codes belong to other keys.
    if (name.size() == 1 &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
        return name[0];
    return 0;
}

} // namespace

bool ParseHeldKeys(const std::vector<std::string>& w, size_t from, const std::string& after,
                   UiAction& a, std::string& what) {
    // The keys may come in either order or repeat, and having no words left is fine: the action
    // then keeps both flags as they were.
    for (size_t i = from; i < w.size(); ++i) {
        if (w[i] == "shift")
            a.shift = true;
        else if (w[i] == "ctrl")
            a.ctrl = true;
        else {
            what = "unexpected '" + w[i] + "' after " + after + " (shift or ctrl)";
            return false;
        }
    }
    return true;
}

namespace {

// The action of one line's words; false with what is wrong.
bool ParseAction(const std::vector<std::string>& w, UiAction& a, std::string& what) {
    // There must be at least one word; ParseUiScript skips empty lines before it calls this.
    const std::string& verb = w[0];
    const size_t n = w.size();
    // Stores the id in the action or sets the message. It does not check that word i exists, so
    // each form tests its word count first.
    auto controlId = [&](size_t i) {
        if (Integer(w[i], 0, 0xFFFF, a.control)) return true;
        what = "'" + w[i] + "' is not a control id";
        return false;
    };
    if (verb == "click" || verb == "rightclick") {
        if (verb == "rightclick" && n == 2 && w[1] == "viewport") {
            a.kind = UiAction::RightClickViewport;
            return true;
        }
        // Five words are the form with a pixel: rollout, control id, then the position from word 3
        // on. The forms of two and five words are tested first because the check below accepts
        // three words only.
        if (verb == "rightclick" && n == 5) {
            a.kind = UiAction::RightClick;
            a.rollout = w[1];
            return controlId(2) && ParsePixel(w, 3, a, what);
        }
        if (n != 3) {
            what = verb + " needs a rollout and a control id" +
                   (verb == "rightclick" ? std::string(", or the word viewport") : "");
            return false;
        }
        a.kind = verb == "click" ? UiAction::Click : UiAction::RightClick;
        a.rollout = w[1];
        return controlId(2);
    }
    if (verb == "pick") {
        if (n != 2) {
            what = "pick needs one node name";
            return false;
        }
        a.kind = UiAction::Pick;
        a.text = w[1];
        return true;
    }
    if (verb == "row") {
        if (n < 3) {
            what = "row needs a rollout and a row number";
            return false;
        }
        a.kind = UiAction::Row;
        a.rollout = w[1];
        // Only the number's range can be checked here; whether the list is tall enough to show
        // that row is found out when the action runs.
        if (!Integer(w[2], 0, 199, a.number)) {
            what = "'" + w[2] + "' is not a row number (0 to 199)";
            return false;
        }
        return ParseHeldKeys(w, 3, "the row number", a, what);
    }
    if (verb == "type") {
        if (n != 4) {
            what = "type needs a rollout, an edit's control id and a text";
            return false;
        }
        // The text is a single word, so one with blanks has to be quoted in the script.
        a.kind = UiAction::Type;
        a.rollout = w[1];
        a.text = w[3];
        return controlId(2);
    }
    if (verb == "drag") {
        if (n != 4) {
            what = "drag needs a rollout, a spinner's control id and a number of steps";
            return false;
        }
        a.kind = UiAction::Drag;
        a.rollout = w[1];
        if (!controlId(2)) return false;
        // The sign gives the direction, and 0 is refused because it would drag nowhere. The
        // message spells out the limit in figures, so it has to change together with
        // kMaxDragSteps.
        if (!Integer(w[3], -kMaxDragSteps, kMaxDragSteps, a.number) || a.number == 0) {
            what = "'" + w[3] + "' is not a number of steps (-10000 to 10000, not 0)";
            return false;
        }
        return true;
    }
    if (verb == "key") {
        if (n != 2) {
            what = "key needs one key name";
            return false;
        }
        a.kind = UiAction::Key;
        a.number = KeyCode(w[1]);
        if (!a.number) {
            what = "unknown key '" + w[1] + "' (Return, Escape, Tab, Back, Delete, A-Z, 0-9)";
            return false;
        }
        return true;
    }
    // Asked last, so the verbs handled above never reach the material editor's parser.
    if (IsMaterialEditorVerb(verb)) return ParseMaterialEditorAction(w, a, what);
    what = "unknown action '" + verb +
           "' (click, rightclick, pick, row, type, drag, key, press, move, release, color, drop, "
           "choose)";
    return false;
}

std::string Place(const UiScript& s, int line) {
    return s.file + ":" + std::to_string(line) + ": ";
}

// The rows of a node-list window, null for any other window.
const NodeListRows* ListRowsOf(HWND hwnd) {
    // The list's window class tells which row layout it uses; the entry returned supplies the row
    // height for aiming a click.
    MCHAR name[64] = {};
    GetClassNameW(hwnd, name, 64);
    for (const NodeListRows& rows : kNodeListRows)
        if (MSTR(name) == rows.className) return &rows;
    return nullptr;
}

bool RunAction(const UiAction& a, UiRunRecord& record, std::string& what) {
    HWND rollout = nullptr;
    if (!a.rollout.empty()) {
        rollout = FindScriptRollout(a.rollout);
        if (!rollout) {
            what = "no rollout \"" + a.rollout + "\" is open";
            return false;
        }
    }
    HWND control = nullptr;
    // A row action names no control id, because its list is found by a fixed id below. Actions
    // without a rollout, such as pick and key, leave both handles null.
    if (!a.rollout.empty() && a.kind != UiAction::Row) {
        control = GetDlgItem(rollout, a.control);
        if (!control) {
            what = "the rollout \"" + a.rollout + "\" has no control " + std::to_string(a.control);
            return false;
        }
    }
    switch (a.kind) {
    case UiAction::Click:
        UserClickControl(control);
        // Noted whatever the control did with the click; UiRunRecord::Clicked searches this list
        // after the run.
        record.clicks.emplace_back(a.rollout, a.control);
        return true;
    case UiAction::RightClick:
        // The pixel starts out as -1, so a value from 0 up means that the script gave one;
        // otherwise the click is aimed at the control as a whole.
        if (a.x >= 0)
            UserRightClick(control, a.x, a.y);
        else
            UserClickControl(control, MouseButton::Right);
        return true;
    case UiAction::RightClickViewport:
        UserRightClickViewport();
        return true;
    case UiAction::Pick: {
        // The node is looked up before the pick mode is tested, so a misspelt name is reported as
        // such even when no mode is active.
        INode* node = GetCOREInterface()->GetScene().GetINodeByName(MStrFromUtf8(a.text).c_str());
        if (!node) {
            what = "no node named \"" + a.text + "\" in the scene";
            return false;
        }
        if (!GetCOREInterface()->GetCurPickMode()) {
            what = "no pick mode is active (press a list's \"Add\" first)";
            return false;
        }
        UserClickNode(node);
        return true;
    }
    case UiAction::Row: {
        HWND list = GetDlgItem(rollout, kCtlNodeList);
        // A control that is missing and one that is not a node list end in the same message.
        const NodeListRows* f = list ? ListRowsOf(list) : nullptr;
        if (!f) {
            what = "the rollout \"" + a.rollout + "\" has no node list";
            return false;
        }
        RECT r;
        GetClientRect(list, &r);
        // Aims at the middle of the row, counted from the first one shown. With a row height of
        // 16, row 2 gives 2 + 32 + 8 = 42.
        const int y = 2 + a.number * f->rowHeight + f->rowHeight / 2;
        // The client area starts at 0 and its bottom edge is exclusive, so a y of 42 needs a list
        // at least 43 pixels high.
        if (y >= r.bottom) {
            what = "row " + std::to_string(a.number) + " lies below the list of \"" + a.rollout +
                   "\" (it shows " + std::to_string(f->rowsPainted) + " rows)";
            return false;
        }
        // The keys are down only around this one click. They are released before the action ends,
        // or the following actions would run with them held.
        if (a.shift) HoldKey(VK_SHIFT);
        if (a.ctrl) HoldKey(VK_CONTROL);
        UserClick(list, 40, y);
        if (a.shift) ReleaseKey(VK_SHIFT);
        if (a.ctrl) ReleaseKey(VK_CONTROL);
        return true;
    }
    case UiAction::Type:
        UserTypeInEdit(control, MStrFromUtf8(a.text).c_str());
        return true;
    case UiAction::Drag:
        UserDragSpinner(control, {a.number});
        return true;
    case UiAction::Key:
        UserKeyPress(a.number);
        return true;
    default:
        // The remaining kinds belong to the material editor; control is null when the action named
        // no rollout.
        return RunMaterialEditorAction(a, control, what);
    }
    return true;
}

} // namespace

bool UiRunRecord::Clicked(const std::string& rollout, int control) const {
    // Title and id must both match, since control ids are looked up within a rollout.
    for (const auto& [r, c] : clicks)
        if (r == rollout && c == control) return true;
    return false;
}

bool ParseUiScript(const std::string& file, const std::string& text, UiScript& script,
                   std::string& error) {
    // Set first because Place reads the name from the script for its messages. Old actions are
    // dropped, and after a failure the list holds those before the bad line.
    script.file = file;
    script.actions.clear();
    std::istringstream in(text);
    std::string line;
    // Blank and comment lines are counted too, so the number matches what a text editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        std::vector<std::string> words;
        if (!Words(line, words)) {
            error = Place(script, number) + "a quoted word does not end";
            return false;
        }
        if (words.empty()) continue;
        UiAction a;
        // Kept so that an error during the run can still name the line.
        a.line = number;
        std::string what;
        if (!ParseAction(words, a, what)) {
            error = Place(script, number) + what;
            return false;
        }
        script.actions.push_back(a);
    }
    return true;
}

bool ReadUiScript(const std::string& path, UiScript& script, std::string& error) {
    std::error_code ec;
    std::ifstream in(path, std::ios::binary);
    // The file type is tested as well as the stream, because on some systems a folder can be
    // opened for reading.
    if (!std::filesystem::is_regular_file(path, ec) || !in) {
        error = "cannot read the script " + path;
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read the script " + path;
        return false;
    }
    return ParseUiScript(path, text, script, error);
}

bool RunUiScript(const UiScript& script, UiRunRecord& record, std::string& error) {
    // Actions before the failing one have already taken effect and are not undone; the record
    // keeps their clicks.
    for (const UiAction& a : script.actions) {
        std::string what;
        if (!RunAction(a, record, what)) {
            error = Place(script, a.line) + what;
            return false;
        }
    }
    return true;
}
