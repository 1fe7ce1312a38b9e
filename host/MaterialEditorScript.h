// The script actions that a texture map's rollout in the material editor needs
// beside those of UiScript.h: the ramp control is used at pixels, colours are
// picked in the host's colour dialog, maps are dropped on buttons and shapes
// chosen in drop-down lists.
//
//   press ROLLOUT ID X Y [shift] [ctrl]    left button down at pixel (X, Y) of
//                                          control ID (client coordinates), with
//                                          the keys held
//   move ROLLOUT ID X Y [shift] [ctrl]     the mouse to (X, Y) with the left button
//                                          held (the control has the capture)
//   release ROLLOUT ID X Y [shift] [ctrl]  left button up at (X, Y)
//   rightclick ROLLOUT ID X Y              right click at (X, Y)
//   color R G B                            the user's answer to the next colour
//                                          dialog (a swatch's, or a Control-press
//                                          on the ramp): red, green, blue in 0..1
//   color cancel                           the user cancels the next colour dialog
//   drop ROLLOUT ID NODE                   drops the texture map of node NODE's
//                                          material on control ID (a map button)
//   choose ROLLOUT ID N                    chooses entry N (0: the first) of
//                                          drop-down list ID
//
// The rollout of the material editor's map is named by the map's class name
// (MaterialEditorSession.h), e.g. "OrveltBorder"; the ramp control of the
// edge-gradient map is control 259, 306 x 40 pixels, its band from x = 4 to 302
// (ramp position t at x = 4 + 299 t). Keys are held for the one action only.
#pragma once

#include <string>
#include <vector>

#include "UiScript.h"
#include "platform/base/Win32Types.h"

// Whether this file reads the verb.
bool IsMaterialEditorVerb(const std::string& verb);
// The action of one line's words; false with what is wrong.
bool ParseMaterialEditorAction(const std::vector<std::string>& w, UiAction& a, std::string& what);
// The pixel given by words w[i] and w[i + 1] (0 to 4095 each) into a.x, a.y.
bool ParsePixel(const std::vector<std::string>& w, size_t i, UiAction& a, std::string& what);
// The rollout a script names: the material editor's map rollout (by class name)
// first, then the command panel's rollouts by title; null when none is open.
HWND FindScriptRollout(const std::string& name);
// Runs an action read by ParseMaterialEditorAction on its control (null for
// "color"); false with what went wrong.
bool RunMaterialEditorAction(const UiAction& a, HWND control, std::string& what);
