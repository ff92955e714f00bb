/*
 * Answers the phone question from three sources in order: the override, the platform of the build,
 * then the environment variable, which counts only as 1.
 */
#include "core/phone_platform.h"

#include <QtGlobal>

namespace tovalia {

namespace {
std::optional<bool> &overrideValue()
{
    static std::optional<bool> value;
    return value;
}
} // namespace

bool isPhoneDevice()
{
    if (const auto &forced = overrideValue())
        return *forced;
    if (isPhoneBuild())
        return true;
    return qEnvironmentVariableIntValue(kPhoneLayoutEnvVar) == 1;
}

void setPhoneDeviceOverride(std::optional<bool> phone) { overrideValue() = phone; }

} // namespace tovalia
