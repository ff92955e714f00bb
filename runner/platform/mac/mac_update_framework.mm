// Written against the update framework's public interface: its standard updater controller, the
// updater's background check and the updater delegate's feed address.
#include "platform/mac/mac_update_framework.h"

#include "updater/updater_plugin.h"

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>
#import <Sparkle/Sparkle.h>

// The framework holds its delegate weakly: the controller below keeps this one alive.
@interface TovaliaUpdaterDelegate : NSObject <SPUUpdaterDelegate>
- (instancetype)initWithDelegate:(tovalia::UpdaterDelegate *)delegate;
@end

@implementation TovaliaUpdaterDelegate {
    tovalia::UpdaterDelegate *_delegate;
}

- (instancetype)initWithDelegate:(tovalia::UpdaterDelegate *)delegate
{
    if ((self = [super init]))
        _delegate = delegate;
    return self;
}

- (nullable NSString *)feedURLStringForUpdater:(SPUUpdater *)updater
{
    (void)updater;
    const std::optional<QString> feed = _delegate ? _delegate->feedUrlString() : std::nullopt;
    // None leaves the framework with the property list's feed.
    return feed ? feed->toNSString() : nil;
}

@end

namespace tovalia {
namespace {

// The property list's two entries: a text, another type (not set up), or null when missing.
QVariant infoValue(NSString *key)
{
    id value = [[NSBundle mainBundle] objectForInfoDictionaryKey:key];
    if (!value)
        return {};
    if ([value isKindOfClass:[NSString class]])
        return QString::fromNSString(static_cast<NSString *>(value));
    return QVariant(0);
}

class MacUpdateController final : public UpdateController {
public:
    explicit MacUpdateController(UpdaterDelegate *delegate)
        : m_delegate([[TovaliaUpdaterDelegate alloc] initWithDelegate:delegate]),
          m_controller([[SPUStandardUpdaterController alloc] initWithStartingUpdater:YES
                                                                     updaterDelegate:m_delegate
                                                                  userDriverDelegate:nil])
    {
    }

    void checkForUpdates() override { [m_controller checkForUpdates:nil]; }
    void checkInBackground() override { [m_controller.updater checkForUpdatesInBackground]; }

private:
    TovaliaUpdaterDelegate *m_delegate;
    SPUStandardUpdaterController *m_controller;
};

class MacUpdateFramework final : public UpdateFramework {
public:
    QVariant feedSetting() const override { return infoValue(@"SUFeedURL"); }
    QVariant publicKeySetting() const override { return infoValue(@"SUPublicEDKey"); }

    std::unique_ptr<UpdateController> startController(UpdaterDelegate *delegate) override
    {
        return std::make_unique<MacUpdateController>(delegate);
    }

    void activateApplication() override { [NSApp activateIgnoringOtherApps:YES]; }

    void removeStoredFeedOverride() override
    {
        NSString *key = QString::fromLatin1(UpdaterPlugin::kFeedOverrideKey).toNSString();
        [[NSUserDefaults standardUserDefaults] removeObjectForKey:key];
    }
};

} // namespace

std::unique_ptr<UpdateFramework> makeMacUpdateFramework() { return std::make_unique<MacUpdateFramework>(); }

} // namespace tovalia
