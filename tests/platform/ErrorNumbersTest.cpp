/*
 * Pins how errno values become the program's error numbers and which numbers count as device
 * errors. Each errno goes through both errorNumberFromErrno and appErrorFromErrno, so the two
 * cannot drift apart unnoticed.
 */
#include "platform/ErrorNumbers.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace sdx;

struct ErrnoCase
{
    int errnoValue;
    int number;
};

class ErrnoMapping : public ::testing::TestWithParam<ErrnoCase>
{
};

TEST_P(ErrnoMapping, MapsToTheProgramNumberWithThePlatformText)
{
    const ErrnoCase c = GetParam();
    EXPECT_EQ(errorNumberFromErrno(c.errnoValue), c.number);
    const AppError error = appErrorFromErrno(c.errnoValue);
    EXPECT_EQ(error.number(), c.number);
    // The expected text is asked from strerror at run time, so the check does not depend on the C
    // library's wording.
    EXPECT_EQ(error.description(), QString::fromLocal8Bit(std::strerror(c.errnoValue)));
}

// Several errno values may share a number, as ENOSPC and EDQUOT do with 61. Of the numbers here,
// 68, 70 and 71 lie inside the device group.
INSTANTIATE_TEST_SUITE_P(Errno, ErrnoMapping,
    ::testing::Values(ErrnoCase { ENODEV, 68 }, ErrnoCase { ENXIO, 68 }, ErrnoCase { EACCES, 70 },
        ErrnoCase { EPERM, 70 }, ErrnoCase { EROFS, 70 }, ErrnoCase { EIO, 71 }, ErrnoCase { ENOMEDIUM, 71 },
        ErrnoCase { ENOTCONN, 71 }, ErrnoCase { ESTALE, 71 }, ErrnoCase { ENOENT, 53 }, ErrnoCase { ENOTDIR, 76 },
        ErrnoCase { EEXIST, 58 }, ErrnoCase { ENOSPC, 61 }, ErrnoCase { EDQUOT, 61 }, ErrnoCase { EXDEV, 74 },
        // Faults that are not about a device must stay out of the device group.
        ErrnoCase { ENAMETOOLONG, 75 }, ErrnoCase { EINVAL, 75 }));

TEST(ErrorNumbers, DeviceGroupIs68To71)
{
    // 67 and 72 are the direct neighbours of the range, so a bound that is off by one fails.
    EXPECT_FALSE(isDeviceGroup(67));
    for (int n = 68; n <= 71; ++n)
        EXPECT_TRUE(isDeviceGroup(n)) << n;
    EXPECT_FALSE(isDeviceGroup(72));
    EXPECT_FALSE(isDeviceGroup(err::DuplicateKey));
}

TEST(ErrorNumbers, FixedNumbersTheProgramTests)
{
    EXPECT_EQ(err::DuplicateKey, 3022);
    EXPECT_EQ(err::DialogCancelled, 32755);
    EXPECT_FALSE(errorDescription(err::DuplicateKey).isEmpty());
    EXPECT_FALSE(errorDescription(12345).isEmpty());
}

} // namespace
