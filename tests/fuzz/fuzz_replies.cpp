// Feeds arbitrary bytes to the readers of service replies: the JSON parser (whose result must
// write and read back unchanged), then every reader of an account-server reply ("me",
// workspaces) and of a cloud service's status reply, and the writer that stores a reply again.
// A reader that refuses a member of the wrong type (RecordFormatError) does what it should.
// Built by scripts/fuzz.sh with libFuzzer; not part of the tests.
#include "core/account_models.h"
#include "core/json.h"
#include "core/record_readers.h"
#include "core/workspace_models.h"
#include "core/deploy_models.h"

#include <QByteArray>
#include <QDateTime>
#include <cstddef>
#include <cstdint>

using namespace tovalia;

namespace {

template <typename Read>
void tryRead(const Read &read)
{
    try {
        (void)read();
    } catch (const RecordFormatError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<Json> reply = parseJson(bytes);
    if (!reply)
        return 0;
    // Copies and dumps go through the whole value, as the stored account reply does.
    const Json copy = *reply;
    // Texts are valid Unicode once read (a cut character reads as U+FFFD), so the value is
    // written and read back unchanged.
    const std::optional<Json> again = parseJson(dumpJson(copy));
    if (!again || *again != copy)
        __builtin_trap();
    tryRead([&] { return AccountStatus::fromJson(copy, QDateTime::fromMSecsSinceEpoch(0)); });
    tryRead([&] { return WorkspaceRef::fromJson(copy); });
    tryRead([&] { return Workspace::fromJson(copy); });
    tryRead([&] { return CloudStatus::fromJson(copy); });
    tryRead([&] { return DeployRun::fromJson(copy); });
    tryRead([&] { return CfAccount::fromJson(copy); });
    return 0;
}
