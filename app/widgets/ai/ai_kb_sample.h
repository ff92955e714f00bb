// The sample knowledge base: a fictitious café, written the way the editor's hint recommends.
#pragma once

#include <QString>

namespace tovalia {

// "（範例）巷口咖啡 店家知識庫".
QString kbSampleTitle();
QString kbSampleContent();

} // namespace tovalia
