/*
 * Builds the JSON record of one deployed workspace from its arguments. Both version fields hold
 * the same fixed 0.12.0, so the record by itself offers no update.
 */
#include "workspace_json.h"

namespace tovalia::test {

Json deployedWorkspace(const QString &id, const QString &shopName, const QString &role, const QString &workerUrl)
{
    return Json{{"id", id.toStdString()},
                {"shop_name", shopName.toStdString()},
                {"role", role.toStdString()},
                {"status", "deployed"},
                {"worker_url", workerUrl.toStdString()},
                {"worker_version", "0.12.0"},
                {"latest_worker_version", "0.12.0"}};
}

} // namespace tovalia::test
