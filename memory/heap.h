// Heap: the wrappers every heap allocation goes through, counted against the
// platform's heap budget, and file images whose pieces become heap blocks.
#pragma once
#include <cstddef>

#include "platform/types.h"

// GetMem and FreeMem: Size is rounded up to a multiple of 8 (or to 65527, where it
// stops); a full heap ends the program with run-time error 203.
void GetMem(void*& P, Word Size);
void FreeMem(void*& P, Word Size);
Word RoundedHeapSize(Word Size);

// A file image: heap memory for Size bytes read from a file, whose pieces
// become blocks of their own without being copied. Take_Piece makes the Size
// bytes at At a block as GetMem would (the rounded size taken from the heap,
// run-time error 203 when it is full), released with FreeMem like any other.
// Release_Image gives the image up; its memory goes back with its last piece.
Byte* New_Image(size_t Size);
void Take_Piece(void*& P, Byte* At, Word Size);
void Release_Image(Byte* Image);
