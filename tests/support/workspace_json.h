// Workspaces as the account server lists them.
#pragma once

#include "core/json.h"

#include <QString>

namespace tovalia::test {

// A workspace of `role` deployed to `workerUrl`, its service at the latest version.
Json deployedWorkspace(const QString &id, const QString &shopName, const QString &role, const QString &workerUrl);

} // namespace tovalia::test
