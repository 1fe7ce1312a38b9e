// The host's creation of an object by mouse in a viewport: a node is made for the
// object, then the object's creation callback (CreateMouseCallBack.h) gets the
// user's mouse as the host hands it on:
//   - every free move before the press: MOUSE_FREEMOVE, point 0;
//   - the press: MOUSE_POINT, point 0;
//   - every move with the button held: MOUSE_MOVE, point 1;
//   - the release: MOUSE_POINT, point 1; further presses and releases place the
//     following points while the callback answers CREATE_CONTINUE.
// After every call the node's object transform is set from the callback's matrix
// (which starts as the identity). CREATE_STOP ends the creation; CREATE_ABORT, or
// events that run out while the callback still continues (the user gives up:
// MOUSE_ABORT is sent), deletes the node and the object.
//
//   CreationEvent path[] = {{MOUSE_FREEMOVE, {5, 5}}, ...};
//   INode* node = CreateByMouse(obj, vpt, events);
#pragma once

#include <vector>

#include "../geom/IPoint2.h"

class INode;
class Object;
class ViewExp;

struct CreationEvent {
    enum Kind { FreeMove, Press, Move, Release } kind;
    IPoint2 m;
};

// The node made, or null when the object has no creation callback or the creation
// was aborted (the object is then deleted too).
INode* CreateByMouse(Object* obj, ViewExp* vpt, const std::vector<CreationEvent>& events);

// Press at the first point, moves through the others, release at the last.
std::vector<CreationEvent> PressDragRelease(const std::vector<IPoint2>& path);
