// Chunked save and load streams of the host's scene files. A chunk is an id, a
// length and either raw data or nested chunks. Implementations live in core.
#pragma once

#include "MaxTypes.h"

enum IOResult { IO_OK = 0, IO_END = 1, IO_ERROR = 2 };

class ISave {
public:
    virtual ~ISave() = default;
    virtual void BeginChunk(USHORT id) = 0;
    virtual void EndChunk() = 0;
    virtual IOResult Write(const void* buf, ULONG nbytes, ULONG* nwrit) = 0;
};

class ILoad {
public:
    virtual ~ILoad() = default;
    // Opens the next chunk at the current level; IO_END when the level has no more.
    virtual IOResult OpenChunk() = 0;
    virtual USHORT CurChunkID() = 0;
    // Length of the current chunk's content in bytes.
    virtual ULONG CurChunkLength() = 0;
    // Id of the next chunk at the current level without opening it; 0 when none.
    virtual USHORT PeekNextChunkID() = 0;
    virtual IOResult CloseChunk() = 0;
    // Reads from the current chunk's data; never past its end (IO_ERROR then, with
    // *nread set to what was read).
    virtual IOResult Read(void* buf, ULONG nbytes, ULONG* nread) = 0;
};
