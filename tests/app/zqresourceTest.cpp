/*
 * Checks resource lookup by type word and numeric id against fixture files in the source tree. A
 * raw lookup succeeds only for a matching pair of type and id. LoadPngResource returns an empty
 * buffer for a non-PNG or absent id. WriteResourceToFile copies the location table over an
 * existing file, or returns 0 when the folder is missing.
 */
#include "app/zqresource.h"
#include "app/zqutil.h"

#include "../TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// TARVO_SOURCE_ROOT must be defined when compiling, so the fixtures are read from the source tree
// wherever the test runs.
const std::string kFixtures = std::string(TARVO_SOURCE_ROOT) + "/tests/fixtures/";

} // namespace

TEST(Resources, EmbeddedBytesAreFoundByTypeAndIdAlsoFromAStaticLibrary)
{
    const unsigned char* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(FindResource("PNG", 7, &data, &size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), ReadAll(kFixtures + "pixel.png"));
    ASSERT_TRUE(FindResource("png", 7, &data, &size)); // type words ignore case, as on Windows

    ASSERT_TRUE(FindResource("DAT", 131, &data, &size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), ReadAll(kFixtures + "location-sample.dat"));

    // Cleared first, so the check after the failures shows that none of them left a pointer
    // behind.
    data = nullptr;
    EXPECT_FALSE(FindResource("PNG", 131, &data, &size));
    EXPECT_FALSE(FindResource("DAT", 7, &data, &size));
    // A null type word is a plain failure, like a wrong type or id.
    EXPECT_FALSE(FindResource(nullptr, 7, &data, &size));
    EXPECT_EQ(data, nullptr);
}

TEST(Resources, PngResourceMustBeAPngAndTheLocationTableIsWrittenOut)
{
    auto png = LoadPngResource(7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(png.data()), png.size()), ReadAll(kFixtures + "pixel.png"));
    EXPECT_TRUE(LoadPngResource(8).empty());  // embedded, but not a PNG
    EXPECT_TRUE(LoadPngResource(99).empty()); // absent

    tarvo_test::TempDir dir;
    const std::string out = dir.File("position.dat");
    // Existing content, so the check below shows the write replaces the file rather than
    // appending.
    std::ofstream(out) << "old content that is replaced";
    EXPECT_EQ(WriteResourceToFile(out), 1);
    EXPECT_EQ(ReadAll(out), ReadAll(kFixtures + "location-sample.dat"));
    // The missing parent folder is not created, and the call returns 0.
    EXPECT_EQ(WriteResourceToFile(dir.File("no-folder/position.dat")), 0);
}
