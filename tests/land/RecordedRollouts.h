// The land tests hold no module resources, so the rollouts of a land object
// cannot open here: while a RecordedRollouts lives, the class descriptor's
// BeginEditParams, EndEditParams and InvalidateUI are recorded in the call log
// instead of being served by the user-interface layer (which this program loads
// with the list rollouts' controls).
#pragma once

#include "platform/params/ClassDesc2.h"

class RecordedRollouts {
  public:
    RecordedRollouts() : saved_(GetRolloutService()) { SetRolloutService(nullptr); }
    ~RecordedRollouts() { SetRolloutService(saved_); }
    RecordedRollouts(const RecordedRollouts&) = delete;
    RecordedRollouts& operator=(const RecordedRollouts&) = delete;

  private:
    RolloutService* saved_;
};
