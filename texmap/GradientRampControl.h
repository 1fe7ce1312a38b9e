// The ramp control "CustGradientRamp": a horizontal colour band showing one
// GradientRamp, with a pair of triangles for each marker, on which the user
// selects, inserts, duplicates (Shift), moves and deletes (right button) markers
// and sets the colours markers are drawn in (Control). The control edits the ramp
// directly and keeps no copy of it.
//
// Binding: the owner of a control window creates an IGradientRamp for it
// (BindGradientRamp); the window's pointer-sized user data (GWLP_USERDATA) holds
// the object's address, so that the whole address survives a 64-bit build. The
// object and the window end together: deleting the object clears the user data
// and destroys the window. Until it is bound, and after, the window gets only the
// default processing.
//
// The edits that add, drop or reorder markers (insert, duplicate, delete, move)
// go through the control's RampEditor when it has one, so that an owner keeping
// data in step with the markers (a map's marker references) makes them itself;
// without one the control makes them on the ramp. Selection, flags and display
// colours are written on the ramp directly.
//
// Geometry (pixels, client coordinates; markerSize is the ramp's):
//
//   |<-- ms/2 -->|<------------- band: W columns ------------->|<-- ms/2 -->|
//   0            left = ms/2                         right = width - ms/2
//
//   W = right - left + 1; a mouse x stands for the ramp position
//   (x - ms/2) / W, and a marker is hit within markerSize / W of it.
//   A 200-pixel client with markerSize 8: band 4 to 196, W 193, tolerance 8/193.
//
// Input:
//   left press      Shift: duplicates the selected marker there and drags the copy
//                   (without a selected marker: nothing but the capture);
//                   Control: the colour dialog of the marker hit (the active
//                   colour of the selected marker, else the inactive one), both
//                   colours then given to every marker, and a repaint;
//                   otherwise: selects and drags the marker hit, or inserts one in
//                   the colour the band shows there. The press position is
//                   mirrored at 0 and held in [0, 1]. The mouse is captured until
//                   the release.
//   move            with the left button alone (no key, no other button): moves
//                   the dragged marker (held in [0, 1]), re-sorts, repaints and
//                   posts kRampMarkerMoved.
//   left release    drops the dragged marker there, re-sorts, repaints and posts
//                   kRampMarkerChosen; releases the capture in any case.
//   right release   deletes the marker under the mouse (only while more than two
//                   remain), repaints and posts kRampMarkerChosen.
// Both posts go to the parent with the control window in wParam and the selected
// marker after the re-sort (null when none) in lParam. That address is valid only
// until the ramp's next change, so a receiver must not follow it: it checks that
// wParam is its own control and reads the ramp's selected marker itself.
//
// Painting (WM_ERASEBKGND, kRampRepaint): one pen per column over the whole client
// height, the column's colour the ramp's plain colour at its centre (so the two
// margins show the ramp below 0 and above 1), then every marker's triangles in
// list order. Every pen, region and brush is deleted before the paint returns.
// Colours reach GDI held in [0, 1] (ColorRefOf): (1.2, -0.1, 0.5) is (255, 0, 128).
//
// All of this runs on the user-interface thread; render threads may evaluate the
// same ramp meanwhile (GradientRamp.h).
#pragma once

#include "platform/base/Win32Types.h"
#include "platform/ui/CustomControl.h"
#include "texmap/GradientRamp.h"

constexpr const MCHAR* kGradientRampClass = u"CustGradientRamp";

// Messages of the control: from its owner (repaint), to its parent (a marker was
// chosen or dropped; a marker was dragged one step).
constexpr UINT kRampRepaint = 0x400;
constexpr UINT kRampMarkerChosen = 0x404;
constexpr UINT kRampMarkerMoved = 0x405;

// The list-changing edits of the control, as GradientRamp answers them.
class RampEditor {
  public:
    virtual RampMarker* InsertMarker(float position, const AColor& color) = 0;
    virtual RampMarker* DuplicateSelected(float position) = 0;
    virtual void DeleteMarkerAt(float position, float tolerance) = 0;
    virtual RampMarker* MoveMarker(int index, float position) = 0;

  protected:
    ~RampEditor() = default;
};

class IGradientRamp : public ICustomControl {
  public:
    IGradientRamp(HWND window, GradientRamp* ramp, RampEditor* editor = nullptr)
        : window(window), ramp(ramp), editor(editor) {}
    // Clears the window's user data and destroys the window.
    ~IGradientRamp() override;
    HWND GetHwnd() override { return window; }
    void Enable(BOOL) override {}
    void Disable() override {}
    BOOL IsEnabled() override { return TRUE; }
    void Enable2(BOOL) override {}
    void SetTooltip(bool enable, const MCHAR* text) override { SetTooltipText(enable, text); }

    HWND window;        // the control window
    GradientRamp* ramp; // shown and edited; not owned
    RampEditor* editor; // makes the list-changing edits of ramp; null: the ramp itself
};

// Registers the class under the module handle; answers the atom (0 when the name
// is taken).
ATOM RegisterGradientRampClass(HINSTANCE module);
LRESULT GradientRampWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// A new interface object for the window, stored in its user data (null for a
// handle that names no window). The caller deletes it.
IGradientRamp* BindGradientRamp(HWND window, GradientRamp* ramp, RampEditor* editor = nullptr);
// The window's interface object, or null while it is unbound.
IGradientRamp* RampFromWindow(HWND window);

// The client rectangle less markerSize / 2 (integer division) on the left and on
// the right.
RECT RampClientRect(HWND window, int markerSize);
// Paints the band and the markers of the window's ramp (nothing while unbound).
void PaintGradientRamp(HWND window);
// Draws the marker's two triangles; first holds its position in [0, 1] (stored).
void PaintMarker(RampMarker& marker, HWND window, HDC dc, int markerSize);
