// Bitmaps of the host's bitmap manager: a description (BitmapInfo: name, size,
// type), the bitmap made from it, and the manager that makes them.
//
// The stand-in keeps 64-bit pixels (BMM_Color_64: red, green, blue, alpha as
// 16-bit values) whatever the type; only BMM_TRUE_32 and BMM_TRUE_64 can be made.
// TheManager->Create answers null for an unsupported type, a width or height
// outside 1 .. kMaxBitmapSide, when memory runs out, or while the failure switch
// is on (SetCreateFails, for tests). Bitmaps are freed with DeleteThis; the
// manager counts the live ones.
#pragma once

#include <string>
#include <vector>

#include "platform/base/MString.h"
#include "platform/base/MaxTypes.h"

constexpr int BMM_TRUE_32 = 4;
constexpr int BMM_TRUE_64 = 6;
constexpr int kMaxBitmapSide = 16384;

struct BMM_Color_64 {
    WORD r = 0, g = 0, b = 0, a = 0;
    bool operator==(const BMM_Color_64& o) const {
        return r == o.r && g == o.g && b == o.b && a == o.a;
    }
};

class BitmapInfo {
  public:
    void SetName(const MCHAR* name) { name_ = name ? name : u""; }
    const MCHAR* Name() const { return name_.c_str(); }
    void SetWidth(int w) { width_ = w; }
    void SetHeight(int h) { height_ = h; }
    void SetType(int type) { type_ = type; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Type() const { return type_; }

  private:
    MSTR name_;
    int width_ = 0;
    int height_ = 0;
    int type_ = 0;
};

class Bitmap {
  public:
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Type() const { return type_; }
    const MCHAR* Name() const { return name_.c_str(); }
    // Writes n pixels of row y from column x on; 1 when they all lie inside the
    // bitmap, else 0 and nothing written.
    int PutPixels(int x, int y, int n, const BMM_Color_64* pixels);
    int GetPixels(int x, int y, int n, BMM_Color_64* pixels) const;
    void DeleteThis();

  private:
    friend class BitmapManager;
    Bitmap(const BitmapInfo& bi);
    ~Bitmap();
    bool inside(int x, int y, int n) const;
    MSTR name_;
    int width_, height_, type_;
    std::vector<BMM_Color_64> pixels_; // row by row, top row first
};

class BitmapManager {
  public:
    Bitmap* Create(BitmapInfo* bi);
    void SetCreateFails(bool on) { createFails_ = on; }
    int LiveBitmaps() const { return live_; }

  private:
    friend class Bitmap;
    bool createFails_ = false;
    int live_ = 0;
};

extern BitmapManager* TheManager;
