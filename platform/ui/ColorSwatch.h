// "ColorSwatch": the host's colour swatch, a box filled with its colour.
//
// A click opens the colour dialog (HSVDlg.h) with the swatch's title; a colour
// the user chooses becomes the swatch's (CC_COLOR_CHANGE to the parent), and the
// dialog's end sends CC_COLOR_CLOSE (also when the user cancels). SetAColor /
// SetColor with notify send CC_COLOR_CHANGE. lParam of both messages is the
// swatch's IColorSwatch*; wParam's low word its id.
//
//   IColorSwatch* sw = GetIColorSwatch(GetDlgItem(rollout, 284), RGB(0, 0, 0), u"Color");
//   UserPickSwatchColor(sw->GetHwnd(), AColor(1, 0.5f, 0));   // the user picks a colour
//   ReleaseIColorSwatch(sw);
#pragma once

#include "CustomControl.h"
#include "platform/base/MString.h"
#include "platform/geom/Color.h"

class IColorSwatch : public ICustomControl {
  public:
    virtual COLORREF SetColor(COLORREF c, int notify = FALSE) = 0; // answers the old colour
    virtual COLORREF GetColor() = 0;
    virtual AColor SetAColor(AColor c, int notify = FALSE) = 0; // answers the old colour
    virtual AColor GetAColor() = 0;
    virtual void SetTitle(const MCHAR* title) = 0;
    virtual MSTR GetTitle() = 0;
};

constexpr const MCHAR* kColorSwatchClass = u"ColorSwatch";

// Null for a window of another class. The colour and title are set on the swatch.
IColorSwatch* GetIColorSwatch(HWND hwnd, COLORREF initial, const MCHAR* title);
// The handle without changing the swatch.
IColorSwatch* GetIColorSwatch(HWND hwnd);
void ReleaseIColorSwatch(IColorSwatch* swatch);
void RegisterColorSwatchClass();

// The user clicks the swatch and picks the colour in its dialog (then the pump).
void UserPickSwatchColor(HWND swatch, const AColor& colour);
