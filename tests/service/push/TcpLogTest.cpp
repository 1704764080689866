// tcp.log: the 1 MB rule and the two forms of a packet dump.
#include "service/tcplog.h"
#include "tests/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Reads in binary mode so every "\r\n" ending stays two bytes for the exact size and text checks
// below.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(TcpLog, AFileOverOneMegabyteIsDeletedBeforeTheNextLine)
{
    tarvo_test::TempDir dir;
    const std::string path = dir.File("tcp.log");
    TcpLog log(path);
    struct Case {
        size_t size;
        bool kept;
    } cases[] = {{1048576, true}, {1048577, false}};
    for (const Case& c : cases) {
        // Rewrites the file to exactly c.size bytes before each Write, so the second case does not
        // build on the first.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(c.size, 'a');
        log.Write("line %d", 1);
        const auto size = std::filesystem::file_size(path);
        const std::string tail = "] line 1\r\n";
        if (c.kept) {
            EXPECT_GT(size, c.size) << c.size;
        } else {
            // 22 + 10 - 2 = 30 bytes: only the timestamped line, none of the 1048577 'a's.
            EXPECT_EQ(size, 22u + tail.size() - 2) << c.size; // "[YYYY-MM-DD hh:mm:ss] line 1\r\n"
            EXPECT_EQ(ReadAll(path).substr(0, 1), "[");
        }
    }
}

TEST(TcpLog, DumpsShowBytesUpTo1024AndOnlyTheLengthBeyond)
{
    tarvo_test::TempDir dir;
    TcpLog log(dir.File("tcp.log"));
    // Eight bytes, well under 1024, so the line shows the length, a full-width colon and each byte
    // as two hex digits plus a space.
    const unsigned char heartbeat[] = {0x20, 0x01, 0x00, 0x02, 0, 0, 0, 0};
    log.Dump("发送数据", heartbeat, sizeof heartbeat);
    // One byte over 1024, so only the length is logged after an ASCII colon; 'z' is 0x7a, which is
    // why the last check looks for "7a 7a".
    const std::string big(1025, 'z');
    log.Dump("接收到的数据", reinterpret_cast<const unsigned char*>(big.data()), big.size());
    log.DumpLength("发送数据", 129);
    const std::string text = ReadAll(dir.File("tcp.log"));
    EXPECT_NE(text.find("] 发送数据 8 ：20 01 00 02 00 00 00 00 \r\n"), std::string::npos);
    EXPECT_NE(text.find("] 接收到的数据:1025\r\n"), std::string::npos);
    EXPECT_NE(text.find("] 发送数据:129\r\n"), std::string::npos);
    EXPECT_EQ(text.find("7a 7a"), std::string::npos);
}
