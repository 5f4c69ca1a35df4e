/*
 * Checks the heap accounting, file image pieces and 16-bit pixel arithmetic of gfx/atv.h. The heap
 * tests compare platform::mem_avail() before and after, so each block must be freed with the size
 * it was requested with for the count to return to its start. Images made by New_Image are not
 * counted themselves; only the pieces taken from them are.
 */
#include "gfx/atv.h"

#include "tests/test_support.h"

namespace {

class AtvTest : public test::Headless {
protected:
    // 100000 bytes hold one block of 65000 but not two, which the tests for a full heap rely on.
    AtvTest() : Headless(100000) {}
};

TEST_F(AtvTest, SizesRoundUpToEightBytesUntil65527) {
    // 18 becomes 24, but 65521 stops at 65527, because the next multiple of eight is not used
    // there. From 65527 on, sizes stay as they are.
    const std::pair<Word, Word> cases[] = {
        {0, 0},         {1, 8},         {13, 16},       {16, 16},       {18, 24},       {65519, 65520}, {65520, 65520},
        {65521, 65527}, {65526, 65527}, {65527, 65527}, {65528, 65528}, {65529, 65529}, {65535, 65535},
    };
    for (auto [size, rounded] : cases) EXPECT_EQ(RoundedHeapSize(size), rounded) << size;
}

TEST_F(AtvTest, HeapIsCountedWithTheRoundedSize) {
    const int32_t before = platform::mem_avail();
    void* p = nullptr;
    GetMem(p, 13);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(platform::mem_avail(), before - 16);
    FreeMem(p, 13);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(platform::mem_avail(), before);

    TCel cel = NewCelHeader();
    // Only the header is charged, 24 bytes, and its fields start at 0.
    EXPECT_EQ(platform::mem_avail(), before - 24);
    EXPECT_EQ(cel->Magic, 0);
    EXPECT_EQ(cel->Image, 0);
    DisposeCelHeader(cel);
    EXPECT_EQ(cel, nullptr);
    EXPECT_EQ(platform::mem_avail(), before);
}

TEST_F(AtvTest, FullHeapIsRunTimeError203) {
    void* p = nullptr;
    GetMem(p, 65000);
    void* q = nullptr;
    try {
        GetMem(q, 65000);
        FAIL() << "expected a run-time error";
    } catch (const platform::RunError& e) {
        EXPECT_EQ(e.code, 203);
    }
    // The refused request leaves its pointer null, and the first block can still be freed.
    EXPECT_EQ(q, nullptr);
    FreeMem(p, 65000);
}

// Pieces of a file image are blocks in place: counted like GetMem blocks,
// freed in any order before or after the image is given up, and a piece that
// would overflow the heap is refused like GetMem.
TEST_F(AtvTest, FileImagePiecesAreBlocksInPlace) {
    const int32_t before = platform::mem_avail();
    for (const bool release_first : {true, false}) {
        Byte* image = New_Image(1000);
        for (int i = 0; i < 1000; ++i) image[i] = Byte(i);
        void* a = nullptr;
        void* b = nullptr;
        Take_Piece(a, image + 3, 13);
        Take_Piece(b, image + 500, 400);
        EXPECT_EQ(a, image + 3);
        // 500 does not fit in a byte; the pattern wraps to 500 - 256 = 244.
        EXPECT_EQ(static_cast<Byte*>(b)[0], Byte(500));
        EXPECT_EQ(platform::mem_avail(), before - 16 - 400);
        if (release_first) Release_Image(image);
        FreeMem(b, 400);
        // Byte 12 of the piece is byte 3 + 12 = 15 of the image. In the first pass the image has
        // already been released, so this shows that the piece outlives it.
        EXPECT_EQ(static_cast<Byte*>(a)[12], Byte(15));
        FreeMem(a, 13);
        if (!release_first) Release_Image(image);
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(platform::mem_avail(), before);
    }

    // The image is larger than the whole heap and still succeeds, since only pieces are charged.
    Byte* image = New_Image(130000);
    void* big = nullptr;
    Take_Piece(big, image, 65000);
    void* refused = nullptr;
    EXPECT_THROW(Take_Piece(refused, image + 65000, 65000), platform::RunError);
    EXPECT_EQ(refused, nullptr);
    Release_Image(image);
    FreeMem(big, 65000);
    EXPECT_EQ(platform::mem_avail(), before);
}

#if defined(__SANITIZE_ADDRESS__)
// Reading past a block of a given-up image is reported as reading past a
// separate block would be.
TEST_F(AtvTest, ReadingPastAnImageBlockIsReported) {
    Byte* image = New_Image(100);
    void* block = nullptr;
    Take_Piece(block, image + 8, 16);
    Release_Image(image);
    const volatile Byte* bytes = image;
    (void)bytes[8 + 15];  // the block's own last byte stays readable
    // The death test runs the read in a child process, so this test carries on and frees the
    // block.
    EXPECT_DEATH((void)bytes[8 + 16], "use-after-poison");
    EXPECT_DEATH((void)bytes[99], "use-after-poison");
    FreeMem(block, 16);
}
#endif

TEST(AtvSizes, PixelCountIsComputedIn16Bits) {
    // The second argument counts as the high byte: 1 gives 256 and 250 gives 64000.
    EXPECT_EQ(PixelCount(0, 1), 256);
    EXPECT_EQ(PixelCount(0, 250), 64000);
    EXPECT_EQ(PixelCount(64000, 0), 64000);
    EXPECT_EQ(PixelCount(255, 256), 255);  // 65536 + 255 wraps
}

}  // namespace
