// A script of user actions on the open rollouts of the command panel and in the
// viewport, one action per line, run the way a user would act (every action
// delivers its messages, then the host pumps).
//
//   click ROLLOUT ID              left click in the middle of control ID
//   rightclick ROLLOUT ID         right click on control ID (a spinner resets)
//   rightclick viewport           right click in the viewport (ends a pick mode)
//   pick NODE                     clicks the scene node NODE in the viewport for
//                                 the active pick mode
//   row ROLLOUT N [shift] [ctrl]  clicks row N (0: the first row shown) of the
//                                 rollout's node list, with the keys held
//   type ROLLOUT ID TEXT          clicks edit ID, types TEXT and presses Enter
//   drag ROLLOUT ID STEPS         drags spinner ID by STEPS steps (negative: down)
//   key NAME                      presses a key in the focus window: Return,
//                                 Escape, Tab, Back, Delete, a letter or a digit
//
// and the actions of a texture map's rollout in the material editor (press, move,
// release, rightclick at a pixel, color, drop, choose: MaterialEditorScript.h).
//
// ROLLOUT is a rollout's title ("Splines", "Parameters", ...). Words are separated
// by blanks; a word in double quotes may hold blanks ("Line 01"). A '#' outside
// quotes starts a comment; blank lines are skipped.
//
// Errors name the place, "FILE:line: what": a malformed line when the script is
// read (nothing runs then), and a rollout, control or node that is not there, or a
// pick without an active pick mode, when the line runs (the lines before it have
// run). A click on a disabled control, or a pick of a node that the mode refuses,
// does what it does for a user: nothing.
#pragma once

#include <string>
#include <vector>

struct UiAction {
    enum Kind {
        Click,
        RightClick,
        RightClickViewport,
        Pick,
        Row,
        Type,
        Drag,
        Key,
        // MaterialEditorScript.h
        Press,
        Move,
        Release,
        Color,
        Drop,
        Choose,
    };
    Kind kind = Click;
    int line = 0;
    std::string rollout;
    int control = 0;
    std::string text; // Pick: the node's name; Type: the text
    int number = 0;   // Row: the row; Drag: the steps; Key: the virtual key; Choose: the entry
    bool shift = false, ctrl = false;
    int x = -1, y = -1; // Press, Move, Release, and RightClick when x >= 0: the pixel
    float rgb[3] = {0.0f, 0.0f, 0.0f}; // Color: the colour chosen,
    bool cancel = false;               // or the dialog cancelled
};

struct UiScript {
    std::string file; // as errors name it
    std::vector<UiAction> actions;
};

// The words w[from] on, each "shift" or "ctrl", into the action's keys; false with
// what is wrong ("unexpected 'x' after AFTER (shift or ctrl)").
bool ParseHeldKeys(const std::vector<std::string>& w, size_t from, const std::string& after,
                   UiAction& a, std::string& what);
// Reads a script's text; false with "FILE:line: what" in error.
bool ParseUiScript(const std::string& file, const std::string& text, UiScript& script,
                   std::string& error);
// Reads the script file; false with the error (a file that cannot be read is named).
bool ReadUiScript(const std::string& path, UiScript& script, std::string& error);

// What the run did that the caller reports on.
struct UiRunRecord {
    // Every control clicked, as (rollout title, control id), in order.
    std::vector<std::pair<std::string, int>> clicks;
    bool Clicked(const std::string& rollout, int control) const;
};

// Runs the actions on the command panel's rollouts and the active viewport; false
// with "FILE:line: what" at the first line that cannot run.
bool RunUiScript(const UiScript& script, UiRunRecord& record, std::string& error);
