// The table of signed packages unfit for this computer, which the window and the unattended
// run both refuse over either transport: each way is made on the vendor test server
// (VendorServer::publishCopyOf, alterStatement, signInFormerFormat, the signing version).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace vex::test {

enum class UnfitWay {
    Replayed, // the bytes and signature of another of the vendor's packages, under this name
    SignedForAnotherName,
    AnotherVersion, // signed for another version than the one announced
    Rollback, // older than the version installed here
    TamperedStatement,
    FormerFormat,
    TooLarge, // larger than the settings allow
};

struct UnfitCase {
    const char* name;
    UnfitWay way;
    const char* told; // what the refusal says
};

enum class Transport { HttpThenFtp, FtpOnly };

using UnfitParam = std::tuple<UnfitCase, Transport>;

// The test's name for a case of the table crossed with the transports.
inline std::string unfitCaseName(const ::testing::TestParamInfo<UnfitParam>& test)
{
    return std::string(std::get<0>(test.param).name)
        + (std::get<1>(test.param) == Transport::FtpOnly ? "OverFtp" : "OverHttpAndFtp");
}

} // namespace vex::test
