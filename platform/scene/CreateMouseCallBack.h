// An object's creation by mouse: the host hands the callback every mouse event of
// the creation in a viewport and sets the new node's transform from `mat` after
// each call (CreateMode.h drives it).
//
//   point   the number of the point being placed (0 for the first press)
//   msg     MOUSE_POINT at a press or release that places a point, MOUSE_MOVE while
//           the button is held, MOUSE_FREEMOVE while no point is being placed,
//           MOUSE_ABORT when the user gives up
//   result  CREATE_CONTINUE, CREATE_STOP (the object is made) or CREATE_ABORT
//           (the object and its node are deleted)
//
// Construction and destruction are recorded (CallLog::RecordLifetime).
#pragma once

#include "../base/MaxTypes.h"
#include "../geom/IPoint2.h"
#include "../geom/Matrix3.h"

class ViewExp;

constexpr int MOUSE_ABORT = 0;
constexpr int MOUSE_POINT = 1;
constexpr int MOUSE_MOVE = 2;
constexpr int MOUSE_FREEMOVE = 6;

constexpr int CREATE_CONTINUE = 1;
constexpr int CREATE_STOP = 0;
constexpr int CREATE_ABORT = -1;

class CreateMouseCallBack {
  public:
    CreateMouseCallBack();
    CreateMouseCallBack(const CreateMouseCallBack&) = delete;
    CreateMouseCallBack& operator=(const CreateMouseCallBack&) = delete;
    virtual ~CreateMouseCallBack();
    virtual int proc(ViewExp* vpt, int msg, int point, int flags, IPoint2 m, Matrix3& mat) = 0;
};
