// Feeds arbitrary bytes to the readers of service replies: the JSON parser, then every reader
// of an account-server reply ("me", workspaces) and of a cloud service's status reply, and the
// writer that stores a reply again. Built by scripts/fuzz.sh with libFuzzer; not part of the tests.
#include "core/account_models.h"
#include "core/json.h"
#include "core/workspace_models.h"
#include "core/deploy_models.h"

#include <QByteArray>
#include <QDateTime>
#include <cstddef>
#include <cstdint>

using namespace tovalia;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<Json> reply = parseJson(bytes);
    if (!reply)
        return 0;
    // Copies and dumps go through the whole value, as the stored account reply does.
    const Json copy = *reply;
    (void)dumpJson(copy);
    (void)AccountStatus::fromJson(copy, QDateTime::fromMSecsSinceEpoch(0));
    (void)WorkspaceRef::fromJson(copy);
    (void)Workspace::fromJson(copy);
    (void)CloudStatus::fromJson(copy);
    (void)DeployRun::fromJson(copy);
    (void)CfAccount::fromJson(copy);
    return 0;
}
