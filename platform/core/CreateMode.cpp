/*
 * Plays a list of mouse events through an object's creation callback and keeps or deletes the new
 * node by the last answer. PressDragRelease builds such a list from a plain path of points. The
 * node is made before the first event, because every callback answer is followed by setting its
 * transform; from then on giving up means deleting through the scene.
 */
#include "CreateMode.h"

#include "../scene/CreateMouseCallBack.h"
#include "Interface.h"

INode* CreateByMouse(Object* obj, ViewExp* vpt, const std::vector<CreationEvent>& events) {
    CreateMouseCallBack* cb = obj ? obj->GetCreateMouseCallBack() : nullptr;
    if (!cb) {
        // No node holds the object yet, so it is deleted directly.
        if (obj) obj->DeleteThis();
        return nullptr;
    }
    Scene& scene = GetCOREInterface()->GetScene();
    INode* node = scene.CreateObjectNode(obj);
    Matrix3 mat;
    int point = 0;
    // Starting at CREATE_CONTINUE sends an empty event list straight to MOUSE_ABORT.
    int result = CREATE_CONTINUE;
    for (const CreationEvent& e : events) {
        int msg = MOUSE_FREEMOVE;
        switch (e.kind) {
        case CreationEvent::FreeMove:
            msg = MOUSE_FREEMOVE;
            break;
        case CreationEvent::Press:
        case CreationEvent::Release:
            msg = MOUSE_POINT;
            break;
        case CreationEvent::Move:
            msg = MOUSE_MOVE;
            break;
        }
        // A press or release places point `point`; the moves after it belong to
        // the next point.
        const int at = point;
        if (msg == MOUSE_POINT) ++point;
        result = cb->proc(vpt, msg, at, 0, e.m, mat);
        node->SetObjectTM(mat);
        if (result != CREATE_CONTINUE) break;
    }
    if (result == CREATE_CONTINUE) result = cb->proc(vpt, MOUSE_ABORT, point, 0, IPoint2(), mat);
    if (result == CREATE_STOP) return node;
    scene.DeleteNode(node);
    return nullptr;
}

std::vector<CreationEvent> PressDragRelease(const std::vector<IPoint2>& path) {
    std::vector<CreationEvent> events;
    if (path.empty()) return events;
    events.push_back({CreationEvent::Press, path.front()});
    // Writing i + 1 < size avoids an unsigned subtraction. Four points give a press, two moves and
    // a release; a single point gives a press and a release at the same place.
    for (size_t i = 1; i + 1 < path.size(); ++i)
        events.push_back({CreationEvent::Move, path[i]});
    events.push_back({CreationEvent::Release, path.back()});
    return events;
}
