// The connection string as messages show it: every password value masked, the rest kept.
#include <gtest/gtest.h>

#include "records/DatabaseSettings.h"

namespace {

struct MaskCase {
    const char* in;
    const char* out;
};

class MaskPasswords : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskPasswords, HidesEveryPasswordValue) { EXPECT_EQ(records::MaskPasswords(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(
    Cases, MaskPasswords,
    ::testing::Values(
        MaskCase{"DRIVER={SQLite3};Database=DB/ZorvCons.db;Timeout=5000;NoCreat=1;",
                 "DRIVER={SQLite3};Database=DB/ZorvCons.db;Timeout=5000;NoCreat=1;"},
        MaskCase{"DRIVER={PostgreSQL Unicode};Server=db;Uid=handler;Pwd=s3cret;",
                 "DRIVER={PostgreSQL Unicode};Server=db;Uid=handler;Pwd=***;"},
        MaskCase{"Server=db;PWD=s3cret", "Server=db;PWD=***"},
        MaskCase{"Server=db; password = s3cret ;Port=5432", "Server=db; password =***;Port=5432"},
        MaskCase{"PASSWORD=a;pwd=b;Uid=u", "PASSWORD=***;pwd=***;Uid=u"},
        MaskCase{"Pwd={se;cr}}et};Uid=u;", "Pwd=***;Uid=u;"},
        MaskCase{"Pwd=;Uid=u", "Pwd=***;Uid=u"},
        MaskCase{"Uid=pwd;Database=password", "Uid=pwd;Database=password"},
        MaskCase{"NoValue;Pwd=x", "NoValue;Pwd=***"}, MaskCase{"", ""}));

}  // namespace
