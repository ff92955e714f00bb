// Whether the console runs on a phone, which makes the inner home shell choose the phone layout
// (bottom tabs and phone pages) instead of the sidebar and desktop pages.
//
// The desktop builds are never phones. For development the phone layout can still be seen on
// the desktop by starting the console with the environment variable TOVALIA_PHONE_LAYOUT=1;
// tests set the answer directly with `setPhoneDeviceOverride`.
#pragma once

#include <QtGlobal>
#include <optional>

namespace tovalia {

// The phone test, with which the shell chooses the phone layout: true on phone builds (Android,
// iOS); false on the desktop unless the development switch or a test override says otherwise.
bool isPhoneDevice();

// The answer of a phone build, without the switch or the override.
constexpr bool isPhoneBuild()
{
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
    return true;
#else
    return false;
#endif
}

// Replaces the answer of `isPhoneDevice` (tests); none restores the normal answer.
void setPhoneDeviceOverride(std::optional<bool> phone);

// The name of the development switch.
inline constexpr char kPhoneLayoutEnvVar[] = "TOVALIA_PHONE_LAYOUT";

} // namespace tovalia
