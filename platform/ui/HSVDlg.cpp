// Scripted colour dialogs.
#include "HSVDlg.h"

#include <deque>

#include "platform/base/CallLog.h"

namespace {

// Answers colour dialogs from one script shared by the whole process: each dialog logs its title,
// takes the oldest queued answer and, on IDOK, copies red, green and blue and notifies the
// callback. Queued answers and kept titles are cleared separately, so clearing one leaves the
// other.
struct Answer {
    AColor colour;
    int result;
};

struct Script {
    std::deque<Answer> answers;
    std::vector<MSTR> titles;
};

Script& S() {
    static Script s;
    return s;
}

// Rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128. The negated test catches NaN, which
// fails every comparison, before the cast to int.
int Channel(float v) {
    float f = v * 255.0f + 0.5f;
    if (!(f > 0.0f)) return 0; // NaN and negatives
    return f >= 255.0f ? 255 : static_cast<int>(f);
}

// Takes the next answer; false when none is queued (the user cancels).
int NextAnswer(const MCHAR* title, AColor* chosen) {
    MSTR t = title ? title : u"";
    S().titles.push_back(t);
    CallLog::Record("ColorDialog", MStrToUtf8(t));
    if (S().answers.empty()) return IDCANCEL;
    Answer a = S().answers.front();
    S().answers.pop_front();
    *chosen = a.colour;
    return a.result;
}

} // namespace

COLORREF ColorRefOf(const AColor& c) {
    return RGB(Channel(c.r), Channel(c.g), Channel(c.b));
}

AColor AColorOf(COLORREF c, float alpha) {
    return AColor(GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f, alpha);
}

int HSVDlg_Do(HWND owner, AColor* colour, IPoint2* pos, HSVCallback* callback, const MCHAR* title) {
    AColor chosen;
    int result = NextAnswer(title, &chosen);
    // The answer is already taken from the queue here, so a call without a colour still uses one
    // up, and its callback hears nothing.
    if (!colour) return IDCANCEL;
    if (result == IDOK) {
        colour->r = chosen.r;
        colour->g = chosen.g;
        colour->b = chosen.b;
        if (callback) {
            callback->ButtonDown();
            callback->ColorChanged(ColorRefOf(*colour), TRUE);
            callback->ButtonUp(TRUE);
        }
    }
    if (callback) callback->BeingDestroyed(pos ? *pos : IPoint2());
    return result;
}

void ScriptColorDialog(const AColor& answer, int result) {
    S().answers.push_back(Answer{answer, result});
}
void ClearColorDialogScript() {
    S().answers.clear();
}
const std::vector<MSTR>& ColorDialogTitles() {
    return S().titles;
}
void ClearColorDialogTitles() {
    S().titles.clear();
}

namespace ui {
bool RunColorDialog(HWND owner, AColor& colour, const MCHAR* title) {
    return HSVDlg_Do(owner, &colour, nullptr, nullptr, title) == IDOK;
}
} // namespace ui
