// The six status tones of pills, callouts and tags. Their colours live with the theme.
#pragma once

namespace tovalia {

enum class StatusTone { neutral, brand, success, warning, danger, info };

} // namespace tovalia
