// Time values and validity intervals. Time is in ticks (TimeValue, int32).
// The empty interval NEVER has both ends at TIME_NegInfinity and contains no time;
// FOREVER runs from TIME_NegInfinity to TIME_PosInfinity.
#pragma once

#include "../base/MaxTypes.h"

constexpr TimeValue TIME_NegInfinity = static_cast<TimeValue>(0x80000000u);
constexpr TimeValue TIME_PosInfinity = 0x7FFFFFFF;

class Interval {
public:
    Interval() : start_(TIME_NegInfinity), end_(TIME_NegInfinity) {}
    Interval(TimeValue s, TimeValue e) : start_(s), end_(e) {}

    TimeValue Start() const { return start_; }
    TimeValue End() const { return end_; }
    void Set(TimeValue s, TimeValue e) { start_ = s; end_ = e; }
    void SetStart(TimeValue s) { start_ = s; }
    void SetEnd(TimeValue e) { end_ = e; }
    void SetInfinite() { start_ = TIME_NegInfinity; end_ = TIME_PosInfinity; }
    void SetEmpty() { start_ = end_ = TIME_NegInfinity; }
    void SetInstant(TimeValue t) { start_ = end_ = t; }
    bool Empty() const { return start_ == TIME_NegInfinity && end_ == TIME_NegInfinity; }
    int InInterval(TimeValue t) const { return !Empty() && t >= start_ && t <= end_; }
    int InInterval(const Interval& i) const {
        return InInterval(i.start_) && InInterval(i.end_);
    }
    // Intersection; disjoint intervals give the empty interval.
    Interval& operator&=(const Interval& b) {
        if (Empty() || b.Empty()) { SetEmpty(); return *this; }
        TimeValue s = start_ > b.start_ ? start_ : b.start_;
        TimeValue e = end_ < b.end_ ? end_ : b.end_;
        if (s > e) SetEmpty();
        else Set(s, e);
        return *this;
    }
    Interval operator&(const Interval& b) const { Interval r = *this; r &= b; return r; }
    bool operator==(const Interval& b) const { return start_ == b.start_ && end_ == b.end_; }
    bool operator!=(const Interval& b) const { return !(*this == b); }

private:
    TimeValue start_, end_;
};

#define FOREVER Interval(TIME_NegInfinity, TIME_PosInfinity)
#define NEVER Interval(TIME_NegInfinity, TIME_NegInfinity)
