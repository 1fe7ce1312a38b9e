// Viewport textures: the host's texture maker turns a bitmap into a DIB of the
// texture size it asks for and makes a texture handle from a DIB.
//
// BitmapToDIB answers a 32-bit bottom-up DIB (Dib.h) of the bitmap's size (or
// Size() wide / high where forceW / forceH is set, nearest pixel), each 16-bit
// channel taken to 8 bits by its high byte; null for a null bitmap or when memory
// runs out. CreateHandle takes ownership of the DIB (freed with the handle) and
// answers a handle whose GetHandle value is unique; null for a null DIB (nothing
// is counted then). The maker counts the handles it made and the live ones, and
// keeps the tiling flags it was last handed (for tests).
#pragma once

#include "platform/base/MaxTypes.h"
#include "platform/base/Win32Types.h"
#include "platform/render/Dib.h"

class Bitmap;

class TexHandle {
  public:
    virtual ~TexHandle() = default;
    virtual DWORD_PTR GetHandle() = 0;
    virtual void DeleteThis() = 0;
};

class TexHandleMaker {
  public:
    TexHandleMaker() = default;
    TexHandleMaker(const TexHandleMaker&) = delete;
    TexHandleMaker& operator=(const TexHandleMaker&) = delete;
    virtual ~TexHandleMaker() = default;

    // The side, in pixels, that textures are made at (64 unless set).
    virtual int Size() { return size_; }
    void SetSize(int n) { size_ = n; }

    virtual BITMAPINFO* BitmapToDIB(Bitmap* bm, int uvflags, int extraFlags, BOOL forceW = FALSE,
                                    BOOL forceH = FALSE);
    virtual TexHandle* CreateHandle(BITMAPINFO* bminf, int uvflags = 0, int extraFlags = 0);

    int HandlesMade() const { return made_; }
    int LiveHandles() const { return live_; }
    int LastUVFlags() const { return lastUVFlags_; }

  private:
    friend class MadeTexHandle;
    int size_ = 64;
    int made_ = 0;
    int live_ = 0;
    int lastUVFlags_ = -1;
};
