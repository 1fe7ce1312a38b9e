// The base of maps that combine other maps (their sub-maps); it adds nothing to
// Texmap's behaviour.
#pragma once

#include "platform/render/Texmap.h"

class MultiTex : public Texmap {};
