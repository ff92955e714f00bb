// Which theme is in force. The console follows the system appearance: the desktop portal's
// colour-scheme setting where the desktop has one, else the lightness of the system palette,
// re-read whenever the system palette changes. A change animates over 200 ms: every token and
// colour role is interpolated, the application palette follows, and every widget repaints.
//
// One manager per process, owned by whoever creates it (the library entry, or a test);
// `ThemeManager::instance()` reaches it. Without a manager the kit paints the light theme.
#pragma once

#include "theme/app_theme.h"

#include <QDBusConnection>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace tovalia {

class AppearancePortal;
class AppStyle;

class ThemeManager : public QObject {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 200;

    enum class Source {
        System, // the portal on the session bus, else the system palette
        Manual, // only setDark (tests, screenshots)
    };

    struct Options {
        Source source = Source::System;
        // Install the global component styling (style, palette, fonts) on the QApplication.
        bool installStyle = true;
        // Where the portal is looked for; the session bus when not given.
        std::optional<QDBusConnection> bus;
    };

    explicit ThemeManager(QObject *parent = nullptr);
    explicit ThemeManager(const Options &options, QObject *parent = nullptr);
    ~ThemeManager() override;

    static ThemeManager *instance();

    // The theme being shown (during a change, the interpolated one).
    const AppTheme &theme() const { return m_current; }
    // The theme in force, or the one a running change leads to.
    bool isDark() const { return m_targetDark; }
    bool isAnimating() const;

    // Sets the appearance directly (the manual source; also used when the system reports).
    void setDark(bool dark, bool animate = true);
    // Ends a running change at once.
    void finishAnimation();

    // The running change (tests drive it with setCurrentTime).
    QVariantAnimation *animation() const { return m_animation; }

    // The lightness test of the palette fallback: a window darker than its text.
    static bool paletteIsDark(const QPalette &palette);

    // Called by the style with the system palette each time Qt rebuilds the base palette.
    void noteSystemPalette(const QPalette &palette);

Q_SIGNALS:
    // Every step of a change and its end. The application's palette follows the target once per
    // change; the visible windows are repainted on every step.
    void changed();
    // The appearance the console is going to.
    void appearanceChanged(bool dark);

private:
    void reevaluate(bool animate);
    void applyStep(qreal t);
    void repaintSurfaces(bool last = false);
    void pushToApplication();
    void pushToApplication(const AppTheme &paletteTheme);

    Options m_options;
    AppTheme m_current;
    AppTheme m_from;
    AppTheme m_to;
    bool m_targetDark = false;
    bool m_systemPaletteDark = false;
    std::optional<bool> m_paletteDark; // the appearance of the application palette last set
    AppearancePortal *m_portal = nullptr;
    QVariantAnimation *m_animation = nullptr;
    QPointer<AppStyle> m_style;
};

// The theme in force: the manager's, or the light theme when there is none.
const AppTheme &currentTheme();
inline const AppTokens &currentTokens() { return currentTheme().tokens; }
inline const ColorScheme &currentScheme() { return currentTheme().scheme; }

} // namespace tovalia
