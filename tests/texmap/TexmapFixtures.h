// Texture maps for the texmap tests: a constant colour with a fixed perturbation,
// optionally logging each evaluation (single-threaded tests only).
#pragma once

#include <vector>

#include "platform/render/ShadeContext.h"
#include "platform/render/Texmap.h"

namespace texmaptest {

class ConstantMap : public Texmap {
  public:
    ConstantMap(AColor c, Point3 perturb, int id = 0, std::vector<int>* log = nullptr)
        : color(c), perturbation(perturb), id_(id), log_(log) {}
    AColor EvalColor(ShadeContext&) override {
        if (log_) log_->push_back(id_);
        return color;
    }
    Point3 EvalNormalPerturb(ShadeContext&) override {
        if (log_) log_->push_back(-id_);
        return perturbation;
    }
    void MaybeAutoDelete() override {} // owned by the test
    AColor color;
    Point3 perturbation;

  private:
    int id_;
    std::vector<int>* log_;
};

} // namespace texmaptest
