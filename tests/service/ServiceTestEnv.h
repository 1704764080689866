// Common set-up of the task tests: the fixture key table, short retry pauses
// and a gValue pointing the API at a scripted loopback server.
#pragma once

#include "app/ZQValue.h"
#include "app/zqsettings.h"
#include "service/ServiceSettings.h"
#include "service/TaskTable.h"
#include "store/request_sign.h"
#include "tests/TempDir.h"

#include <gtest/gtest.h>

namespace servicetest {

// What ZQmobrv::Start reads from gValue for the task that runs op, before
// its worker starts ("" for a task that reads nothing at the start).
inline std::string InputAtStart(TaskOperation op)
{
    for (const TaskEntry* e = TaskTableBegin(); e != TaskTableEnd(); ++e)
        if (e->op == op && e->input)
            return e->input();
    return "";
}

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSignKeyFile(TARVO_SOURCE_ROOT "/tests/fixtures/signkeys.txt");
        ServiceTiming t;
        t.retryPauseMs = 1;
        t.connectTimeoutMs = 2000;
        t.receiveTimeoutMs = 2000;
        t.httpsConnectTimeoutMs = 2000;
        t.httpsTotalTimeoutMs = 2000;
        SetServiceTiming(t);
        zqperson_init(m_dir.File("person.ini").c_str());
        gValue.mBrandId = "tarvo";
        gValue.mVersion = "1.0.0";
        gValue.mUserAgent = "UA";
        gValue.mAccountType = "uid";
        gValue.mUid.Set("1001");
        gValue.mPassword = "tarvo123";
        gValue.mPasswordMd5 = "2392229b0c17dedaff2fefdc9b4d1a14";
        gValue.mSign.Set(TSignToken {});
    }
    void TearDown() override
    {
        SetServiceTiming(ServiceTiming {});
        zqperson_init("");
    }
    void PointAt(const std::string& base)
    {
        gValue.mAgwHttp = base;
        gValue.mAgwHttps = base;
    }
    std::string PersonMoney()
    {
        std::string money;
        zqperson_read("money", money);
        return money;
    }

    tarvo_test::TempDir m_dir;
};

} // namespace servicetest
