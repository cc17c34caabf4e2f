// Error paths that only injected faults reach: interrupted calls, short and empty writes, and
// failures that show only at close or in the middle of the input.

#include "child.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using harlune::test::converted;
using harlune::test::exited_with;
using harlune::test::listing;
using harlune::test::message;
using harlune::test::same_bytes;
using Faults = harlune::test::FaultInjection;

struct Survived {
    const char* name;
    harlune::test::Options options;
    std::size_t size;
};

TEST_F(Faults, AreSurvivedWithExactOutput)
{
    const Survived cases[] = {
        // Non-blocking at both ends, so that poll is called too.
        {"EINTR on every other read, write and poll",
            {.in = harlune::test::nonblocking_pipe(),
                .out = harlune::test::nonblocking_pipe(),
                .faults = {"HARLUNE_FAULT_READ=EINTR/2", "HARLUNE_FAULT_WRITE=EINTR/2", "HARLUNE_FAULT_POLL=EINTR/2"},
                .chunks = {4093, 65537},
                .feed_pause = 1ms,
                .drain_size = 4093,
                .drain_pause = 1ms},
            std::size_t{1} << 20},
        {"writes cut to 1 byte", {.faults = {"HARLUNE_FAULT_WRITE=short:1"}}, 100'000},
        {"writes cut to odd sizes", {.faults = {"HARLUNE_FAULT_WRITE=short:4093,7,65537,1"}}, std::size_t{3} << 20},
        {"close interrupted", {.faults = {"HARLUNE_FAULT_CLOSE=EINTR"}}, 1000},
    };
    for (const Survived& c : cases) {
        const std::string input = listing(c.size);
        const auto result = harlune::test::run(input, c.options);
        EXPECT_TRUE(same_bytes(result.out, converted(input))) << c.name;
        EXPECT_EQ(result.err, "") << c.name;
        EXPECT_TRUE(exited_with(result, 0)) << c.name << ": status " << result.status;
    }
}

struct Reported {
    const char* name;
    std::vector<std::string> faults;
    std::string expected_err;
};

TEST_F(Faults, AreReportedWithStatusOne)
{
    const Reported cases[] = {
        {"a write that writes nothing", {"HARLUNE_FAULT_WRITE=zero"}, message("write error", ENOSPC)},
        {"close fails", {"HARLUNE_FAULT_CLOSE=EIO"}, message("write error", EIO)},
    };
    for (const Reported& c : cases) {
        const auto result = harlune::test::run(listing(1000), {.faults = c.faults});
        EXPECT_EQ(result.err, c.expected_err) << c.name;
        EXPECT_TRUE(exited_with(result, 1)) << c.name << ": status " << result.status;
    }
}

// From a file, so that the first read surely returns a block and leaves input behind.
TEST_F(Faults, ReadErrorAfterTheFirstBlockKeepsWhatCameBefore)
{
    const std::string input = listing(std::size_t{2} << 20);
    const harlune::test::Fd file = harlune::test::file_with(input);
    const auto result
        = harlune::test::run("", {.in = harlune::test::given(file.get()), .faults = {"HARLUNE_FAULT_READ=EIO@2"}});
    EXPECT_EQ(result.err, message("read error", EIO));
    EXPECT_TRUE(exited_with(result, 1)) << "status " << result.status;
    ASSERT_GT(result.out.size(), 0U);
    ASSERT_LT(result.out.size(), input.size());
    EXPECT_TRUE(same_bytes(result.out, converted(input.substr(0, result.out.size()))));
}

} // namespace
