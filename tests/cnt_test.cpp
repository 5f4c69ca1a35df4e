/*
 * Tests finding, opening and reading members of a container file. Each test builds a container in
 * memory, writes it out and names it in Cnt_Name; Cnt_Open then looks up a member and
 * Cnt_BlockRead reads from it until Cnt_Close. Besides whole containers, the tests cover one
 * placed behind other data, damaged directories, and missing files or members.
 */
#include "gfx/cnt.h"

#include "tests/image_files.h"
#include "tests/test_support.h"

namespace {

using test::Member;

const std::vector<Byte> kStein = {1, 2, 3, 4, 5};
const std::vector<Byte> kHeld = {9, 8, 7};

class CntTest : public test::Headless {
protected:
    void SetUp() override {
        Headless::SetUp();
        Cnt_Init();
    }
    // Closes a member that a test may have left open while the platform is still there.
    void TearDown() override {
        Cnt_Close();
        Headless::TearDown();
    }
    // Writes the container and configures it.
    void use(const std::vector<Byte>& bytes) {
        test::write_file("pack.cnt", bytes);
        Cnt_Name = "pack.cnt";
    }
    // Reads the next n bytes of the open member, which must hold that many. n is passed as a Word,
    // so it must not exceed 65535.
    std::vector<Byte> read_open_member(size_t n) {
        std::vector<Byte> data(n);
        EXPECT_TRUE(Cnt_BlockRead(data.data(), Word(n)));
        return data;
    }
};

TEST_F(CntTest, NamesAreMatchedInUpperCase) {
    const std::vector<Byte> file = test::container_file({{"STEIN.CEL", kStein}, {"held.cel", kHeld}, {"", {}}});
    use(file);
    struct Case {
        const char* name;
        bool found;
    };
    // Only the requested name is converted to upper case. The entry stored as held.cel is
    // therefore not found in either spelling, and the empty name is not found although an entry
    // has it.
    const Case cases[] = {{"stein.cel", true}, {"STEIN.CEL", true}, {"Stein.Cel", true}, {"stein", false},
                          {"held.cel", false}, {"HELD.CEL", false}, {"", false}};
    for (const Case& c : cases) EXPECT_EQ(Cnt_FileExists(c.name), c.found) << c.name;
    ASSERT_TRUE(Cnt_FileExists("stein.cel"));
    // The data begins after the 34-byte header and three entries of 25 bytes, at 34 + 75 = 109.
    EXPECT_EQ(Cnt_Pos, Longint(34 + 3 * 25));
}

TEST_F(CntTest, NothingIsFoundWithoutContainerOrEntries) {
    EXPECT_FALSE(Cnt_FileExists("stein.cel"));
    use(test::container_file({}));
    EXPECT_FALSE(Cnt_FileExists("stein.cel"));
}

TEST_F(CntTest, OpenReadsTheMemberAndCloseEndsIt) {
    use(test::container_file({{"STEIN.CEL", kStein}, {"HELD.CEL", kHeld}}));
    ASSERT_TRUE(Cnt_Open("held.cel"));
    EXPECT_TRUE(Cnt_Offen);
    EXPECT_EQ(read_open_member(3), kHeld);
    Byte more;
    EXPECT_FALSE(Cnt_BlockRead(&more, 1));
    EXPECT_TRUE(Cnt_Close());
    // The second close returns false because nothing is open any more.
    EXPECT_FALSE(Cnt_Close());
    EXPECT_FALSE(Cnt_BlockRead(&more, 1));
}

TEST_F(CntTest, ContainerBehindOtherData) {
    std::vector<Byte> file(101, 0x55);
    const std::vector<Byte> container = test::container_file({{"STEIN.CEL", kStein}});
    file.insert(file.end(), container.begin(), container.end());
    use(file);
    EXPECT_FALSE(Cnt_FileExists("stein.cel"));
    // Cnt_Plus is the number of bytes in front of the container; without it the lookup above
    // fails.
    Cnt_Plus = 101;
    ASSERT_TRUE(Cnt_Open("stein.cel"));
    EXPECT_EQ(read_open_member(5), kStein);
}

TEST_F(CntTest, MemberStartingOutsideTheFileReadsNothing) {
    for (Longint von : {100000, -50}) {
        std::vector<Byte> file = test::container_file({{"STEIN.CEL", kStein}});
        test::put_longint(file, test::von_offset(0), von);
        use(file);
        // Opening succeeds because the name is in the directory; the bad start position shows only
        // when reading.
        ASSERT_TRUE(Cnt_Open("stein.cel")) << von;
        Byte b;
        EXPECT_FALSE(Cnt_BlockRead(&b, 1)) << von;
        Cnt_Close();
    }
}

TEST_F(CntTest, DamagedDirectoryFindsOnlyWholeValidEntries) {
    std::vector<Byte> file = test::container_file({{"STEIN.CEL", kStein}, {"HELD.CEL", kHeld}});
    file[test::von_offset(1) - 17] = 13;  // a name longer than 12 characters
    test::put_word(file, 32, 400);        // more entries than the file holds
    use(file);
    EXPECT_TRUE(Cnt_FileExists("stein.cel"));
    EXPECT_FALSE(Cnt_FileExists("held.cel"));
    // Leaves 10 of the first entry's 25 bytes, so not even that entry may be matched.
    file.resize(34 + 10);  // the first entry cut short
    use(file);
    EXPECT_FALSE(Cnt_FileExists("stein.cel"));
}

TEST_F(CntTest, OpeningAnUnknownNameEndsTheProgram) {
    use(test::container_file({{"STEIN.CEL", kStein}}));
    // Set beforehand to show that the failed open resets the flag before halting with code 255.
    Cnt_Offen = true;
    try {
        Cnt_Open("held.cel");
        FAIL() << "no halt";
    } catch (const platform::Halt& h) {
        EXPECT_EQ(h.code, 255);
    }
    EXPECT_FALSE(Cnt_Offen);
}

TEST_F(CntTest, MissingContainerFileIsARunTimeError) {
    Cnt_Name = "fehlt.cnt";
    EXPECT_THROW(Cnt_FileExists("stein.cel"), platform::RunError);
}

}  // namespace
