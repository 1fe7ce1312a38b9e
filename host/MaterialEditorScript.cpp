/*
 * Turns the words of a script line into a UiAction and later plays that action on a window as the
 * user's mouse, key or dialog input. Parsing and running are separate steps joined only by the
 * UiAction: the parser sets the kind and the fields that kind uses, and the runner reads them back
 * by kind. IsMaterialEditorVerb has to be asked first, because the parser takes a verb it does not
 * recognise for the last one, choose. FindScriptRollout turns the rollout name kept in an action
 * into a window.
 */
#include "MaterialEditorScript.h"

#include <charconv>
#include <cmath>

#include "MaterialEditorSession.h"
#include "platform/base/MString.h"
#include "platform/core/Interface.h"
#include "platform/render/Texmap.h"
#include "platform/scene/INode.h"
#include "platform/scene/Scene.h"
#include "platform/ui/DADMgr.h"
#include "platform/ui/HSVDlg.h"
#include "platform/ui/RolloutPanel.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/StandardControls.h"

namespace {

// Inclusive limit for both coordinates; the message in ParsePixel spells the number out, so the
// two change together.
constexpr int kMaxPixel = 4095;

// from_chars skips no blanks and stops at the first foreign character, so the test of p against
// end refuses "12px" and an empty word fails as well. On failure out keeps its old value.
bool WholeNumber(const std::string& word, int low, int high, int& out) {
    int v = 0;
    const char* end = word.data() + word.size();
    const auto [p, ec] = std::from_chars(word.data(), end, v);
    if (ec != std::errc() || p != end || v < low || v > high) return false;
    out = v;
    return true;
}

// from_chars also reads "nan" and "inf". A NaN would slip through both range comparisons, since
// each is false for it, hence the isfinite test.
bool Channel(const std::string& word, float& out) {
    float v = 0.0f;
    const char* end = word.data() + word.size();
    const auto [p, ec] = std::from_chars(word.data(), end, v);
    if (ec != std::errc() || p != end || !std::isfinite(v) || v < 0.0f || v > 1.0f) return false;
    out = v;
    return true;
}

// Needs at least three words, which callers check by count. The rollout name is stored even when
// the id is then refused.
bool ControlWord(const std::vector<std::string>& w, UiAction& a, std::string& what) {
    a.rollout = w[1];
    if (WholeNumber(w[2], 0, 0xFFFF, a.control)) return true;
    what = "'" + w[2] + "' is not a control id";
    return false;
}

// The node's material when it is a texture map.
Texmap* NodeMap(const std::string& name) {
    INode* node = GetCOREInterface()->GetScene().GetINodeByName(MStrFromUtf8(name).c_str());
    return node ? dynamic_cast<Texmap*>(node->GetMtl()) : nullptr;
}

} // namespace

bool IsMaterialEditorVerb(const std::string& verb) {
    return verb == "press" || verb == "move" || verb == "release" || verb == "color" ||
           verb == "drop" || verb == "choose";
}

// Reads w[i] and w[i + 1] without looking at the size, so the caller must have checked it. When
// only y is bad, a.x has already been written.
bool ParsePixel(const std::vector<std::string>& w, size_t i, UiAction& a, std::string& what) {
    if (WholeNumber(w[i], 0, kMaxPixel, a.x) && WholeNumber(w[i + 1], 0, kMaxPixel, a.y))
        return true;
    what = "'" + w[i] + " " + w[i + 1] + "' is not a pixel (two numbers, 0 to 4095)";
    return false;
}

// Needs at least the verb in w. After false the action may be half filled and must be dropped.
bool ParseMaterialEditorAction(const std::vector<std::string>& w, UiAction& a, std::string& what) {
    const std::string& verb = w[0];
    const size_t n = w.size();
    if (verb == "press" || verb == "move" || verb == "release") {
        if (n < 5) {
            what = verb + " needs a rollout, a control id and a pixel (x y)";
            return false;
        }
        a.kind = verb == "press"  ? UiAction::Press
                 : verb == "move" ? UiAction::Move
                                  : UiAction::Release;
        // The && chain stops at the first failure, so the reason reported is that of the leftmost
        // bad word. Words from index 5 on are the held keys.
        return ControlWord(w, a, what) && ParsePixel(w, 3, a, what) &&
               ParseHeldKeys(w, 5, "the pixel", a, what);
    }
    if (verb == "color") {
        a.kind = UiAction::Color;
        // The word cancel counts only when it stands alone; three channels make four words, as in
        // "color 1 0 0.5".
        if (n == 2 && w[1] == "cancel") {
            a.cancel = true;
            return true;
        }
        if (n == 4 && Channel(w[1], a.rgb[0]) && Channel(w[2], a.rgb[1]) && Channel(w[3], a.rgb[2]))
            return true;
        what = "color needs red, green and blue in 0..1, or the word cancel";
        return false;
    }
    if (verb == "drop") {
        if (n != 4) {
            what = "drop needs a rollout, a control id and a node name";
            return false;
        }
        a.kind = UiAction::Drop;
        a.text = w[3];
        return ControlWord(w, a, what);
    }
    // choose
    if (n != 4) {
        what = "choose needs a rollout, a list's control id and an entry number";
        return false;
    }
    a.kind = UiAction::Choose;
    if (!ControlWord(w, a, what)) return false;
    // Checks the number's form only; whether the list has that many entries is not known while
    // parsing.
    if (WholeNumber(w[3], 0, 0xFFFF, a.number)) return true;
    what = "'" + w[3] + "' is not an entry number";
    return false;
}

HWND FindScriptRollout(const std::string& name) {
    if (const MaterialEditorSession* s = MaterialEditorSession::Active())
        if (HWND rollout = s->FindRollout(name)) return rollout;
    RolloutPanel* panel = GetCommandPanel();
    return panel->GetRolloutWindow(panel->FindRollout(MStrFromUtf8(name).c_str()));
}

bool RunMaterialEditorAction(const UiAction& a, HWND control, std::string& what) {
    if (a.kind == UiAction::Color) {
        // Leaves the answer for a dialog that opens later, so this action has to run before the
        // press that opens it. On cancel the black is only a filler.
        if (a.cancel)
            ScriptColorDialog(AColor(0.0f, 0.0f, 0.0f), IDCANCEL);
        else
            ScriptColorDialog(AColor(a.rgb[0], a.rgb[1], a.rgb[2]));
        return true;
    }
    if (a.kind == UiAction::Drop) {
        Texmap* map = NodeMap(a.text);
        if (!map) {
            what = "the node \"" + a.text + "\" has no texture map";
            return false;
        }
        UserDropOnWindow(control, map, TEXMAP_CLASS_ID);
        return true;
    }
    if (a.kind == UiAction::Choose) {
        UserChooseComboItem(control, a.number);
        return true;
    }
    // The keys go down before the mouse event and up after it, so the control sees them during the
    // event and the next action starts without them.
    if (a.shift) HoldKey(VK_SHIFT);
    if (a.ctrl) HoldKey(VK_CONTROL);
    if (a.kind == UiAction::Press)
        UserMouseDown(control, a.x, a.y);
    else if (a.kind == UiAction::Move)
        UserMouseMove(control, a.x, a.y);
    else
        UserMouseUp(control, a.x, a.y);
    if (a.shift) ReleaseKey(VK_SHIFT);
    if (a.ctrl) ReleaseKey(VK_CONTROL);
    return true;
}
