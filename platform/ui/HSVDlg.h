// The host's colour dialog (HSVDlg_Do), and the colour dialog that a colour
// swatch opens: modal in the host, answered here from a script.
//
// ScriptColorDialog queues the user's answer for the next colour dialog: the
// colour chosen and the button that closes it (IDOK, IDCANCEL). A dialog with a
// queued answer writes that colour's red, green and blue into the colour it edits
// (alpha stays) and answers the button; without one the user cancels: the colour
// stays and the answer is IDCANCEL. Every dialog's title is kept, in order
// (ColorDialogTitles), and recorded in the call log as "ColorDialog".
//
//   ScriptColorDialog(AColor(1, 0, 0));
//   HSVDlg_Do(owner, &marker.activeColor, nullptr, nullptr, u"Setup active marker color");
#pragma once

#include <vector>

#include "platform/base/MString.h"
#include "platform/base/Win32Types.h"
#include "platform/geom/Color.h"
#include "platform/geom/IPoint2.h"

class HSVCallback {
  public:
    virtual ~HSVCallback() = default;
    virtual void ButtonDown() {}
    virtual void ButtonUp(BOOL accept) {}
    virtual void ColorChanged(DWORD color, BOOL buttonUp) {}
    virtual void BeingDestroyed(IPoint2 pos) {}
};

// colour: edited in place (null: nothing edited, IDCANCEL). pos: where the dialog
// was (written back unchanged when given). callback: told of the change and of
// the dialog's end.
int HSVDlg_Do(HWND owner, AColor* colour, IPoint2* pos, HSVCallback* callback, const MCHAR* title);

void ScriptColorDialog(const AColor& answer, int result = IDOK);
void ClearColorDialogScript();
const std::vector<MSTR>& ColorDialogTitles();
void ClearColorDialogTitles();

// A colour as a GDI colour: each channel times 255 plus 0.5, truncated, held in
// 0..255.
COLORREF ColorRefOf(const AColor& c);
AColor AColorOf(COLORREF c, float alpha = 1.0f);

namespace ui {
// Runs one colour dialog on colour; answers whether the user chose a colour.
bool RunColorDialog(HWND owner, AColor& colour, const MCHAR* title);
} // namespace ui
