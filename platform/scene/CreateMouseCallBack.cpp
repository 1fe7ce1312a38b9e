/*
 * Logs the construction and destruction of creation callbacks, identified by class name and
 * address.
 */
#include "CreateMouseCallBack.h"

#include "../base/CallLog.h"

CreateMouseCallBack::CreateMouseCallBack() {
    CallLog::RecordLifetime("CreateMouseCallBack", this, true);
}
CreateMouseCallBack::~CreateMouseCallBack() {
    CallLog::RecordLifetime("CreateMouseCallBack", this, false);
}
