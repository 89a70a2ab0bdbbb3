// A fixture for the Misc family's built-ins: the family alone in the table,
// runtime errors recorded, the date switch at local time, and a time zone
// fixed by the test (POSIX rules, so no time-zone database is needed).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/builtins/misc/date_time.h"
#include "engine/builtins/misc/misc_builtins.h"
#include "engine/script/builtin_functions.h"
#include "tests/common/builtin_call.h"
#include "tests/common/error_recording.h"

class MiscBuiltinsTest : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        const char* tz = std::getenv("TZ");
        m_hadTz = tz != nullptr;
        if (tz) m_tz = tz;
        SetZone("UTC0");
        FreeBuiltinFunctions();
        InitMiscFunctions();
        Date_SetUseUTC(false);
    }
    void TearDown() override {
        FreeBuiltinFunctions();
        Date_SetUseUTC(false);
        if (m_hadTz)
            setenv("TZ", m_tz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        RecordErrorsTest::TearDown();
    }

public:
    static void SetZone(const char* rule) {
        setenv("TZ", rule, 1);
        tzset();
    }
    static double Number(const char* name, std::vector<RValue> args = {}) {
        const RValue r = CallBuiltin(name, std::move(args));
        EXPECT_EQ(r.Kind(), static_cast<uint32_t>(VALUE_REAL)) << name << " yields a real";
        return r.val;
    }
    static std::string Text(const char* name, std::vector<RValue> args = {}) {
        const RValue r = CallBuiltin(name, std::move(args));
        EXPECT_EQ(r.Kind(), static_cast<uint32_t>(VALUE_STRING)) << name << " yields a string";
        return r.Kind() == VALUE_STRING && r.pString ? r.pString->Text() : "";
    }

    // date_create_datetime of the fields.
    static double MakeDate(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return Number("date_create_datetime", {N(y), N(mo), N(d), N(h), N(mi), N(s)});
    }

private:
    bool m_hadTz = false;
    std::string m_tz;
};
