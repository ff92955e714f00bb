// The demo at the size of a busy shop: the main shop gets as many more records as asked, made
// through the same stores as the rest of the demo, so that long lists can be tried and measured.
#pragma once

namespace tovalia::demo {

class DemoService;

struct DemoScale {
    int conversations = 0;  // conversations added to the main shop's inbox, each with a message
    int threadMessages = 0; // messages of one more conversation near the top of the inbox (a long thread)
    int kbDocuments = 0;    // knowledge documents added to the main shop, some of them files, some disabled
    int misses = 0;         // unanswered questions added to the main shop, most of them open
    int bookings = 0;       // bookings added over the 15 days the booking list opens on
    int customers = 0;      // customers added to the main shop's register
    int broadcasts = 0;     // broadcasts added to the main shop, most of them sent
    int services = 0;       // bookable services added to the main shop's catalogue
};

// The id of the long thread's conversation.
inline constexpr long long kLongThreadId = 99999;

// Adds `scale`'s records to the started `service`.
void seedScale(DemoService &service, const DemoScale &scale);
// The AI part of it: the knowledge documents and the unanswered questions.
void seedScaleAi(DemoService &service, const DemoScale &scale);
// The customers, the broadcasts and the services.
void seedScaleLists(DemoService &service, const DemoScale &scale);

} // namespace tovalia::demo
