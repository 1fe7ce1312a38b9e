/*
 * Keeps the descriptor in a function-local static, so repeated calls return the same address.
 */
#include "LandObjectClassDesc.h"

void* LandObjectClassDesc::Create(BOOL loading) {
    return nullptr;
}

LandObjectClassDesc* GetLandObjectDesc() {
    static LandObjectClassDesc desc;
    return &desc;
}
