// The demo shops' team members on the account server. 小島咖啡 (owner 王小明, demo@tovalia.test)
// has an active manager, an active front desk, a front-desk invitation that has expired, a staff
// invitation bound to 阿哲's resource and to a resource the cloud service does not know, and a
// disabled member; an invitation to an address that begins with "nomail" is created without its
// e-mail and answers with the link. 晴天瑜珈 lists its owner 陳老師 and shops@tovalia.test as a
// manager, who may give only the front-desk and the staff role there.
#pragma once

#include "fake_account_server.h"

namespace tovalia::demo {

void seedDemoMembers(test::FakeAccountServer &accounts, qint64 nowSecs);

} // namespace tovalia::demo
