// The update framework of the macOS host: the system's software-update framework, which reads
// its feed address and public key from the property list and shows every window of a check.
#pragma once

#include "updater/update_framework.h"

#include <memory>

namespace tovalia {

std::unique_ptr<UpdateFramework> makeMacUpdateFramework();

} // namespace tovalia
