// Points the whole program at a running operator double for one test, and
// undoes what would outlive the test.
#pragma once

#include "app/ZQValue.h"
#include "service/ServiceSettings.h"
#include "tests/OperatorDouble.h"

#include <cstdlib>

namespace spinetest {

// The double's app folder (its appconfig.ini names its CA, push server and
// web site), its API and web addresses and its CA file.
inline void PointAtDouble(const tarvo_test::OperatorDouble& d)
{
    setenv("TARVO_APP_DIR", d.Dir().c_str(), 1);
    gValue.mAgwHttp = d.Url("api_http");
    gValue.mAgwHttps = d.Url("api_https");
    gValue.mOfficialWeb = d.Url("web");
    SetHttpsCaFile(d.State()["ca_file"].asString());
}

// Forgets the CA file and the app folder (the addresses are set afresh by
// every test).
inline void LeaveDouble()
{
    SetHttpsCaFile("");
    unsetenv("TARVO_APP_DIR");
}

} // namespace spinetest
