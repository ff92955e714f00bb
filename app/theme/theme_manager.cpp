#include "theme/theme_manager.h"

#include "theme/app_style.h"
#include "theme/appearance_portal.h"

#include <QApplication>
#include <QPointer>
#include <QToolTip>
#include <QVariantAnimation>
#include <QWidget>

namespace tovalia {

namespace {
ThemeManager *g_instance = nullptr;
} // namespace

ThemeManager::ThemeManager(QObject *parent) : ThemeManager(Options{}, parent) {}

ThemeManager::ThemeManager(const Options &options, QObject *parent)
    : QObject(parent), m_options(options), m_current(AppTheme::light()), m_from(m_current), m_to(m_current)
{
    Q_ASSERT_X(!g_instance, "ThemeManager", "one theme manager per process");
    g_instance = this;

    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kAnimationMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { applyStep(v.toDouble()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] { applyStep(1.0); });

    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (app && m_options.installStyle) {
        m_style = new AppStyle(theme(), [this](const QPalette &palette) { noteSystemPalette(palette); }); // no QObject parent: the application owns it
        QApplication::setStyle(m_style); // the application owns the style from here on
        app->setFont(appFont(TextRole::bodyMedium));
        QApplication::setFont(appFont(TextRole::labelLarge), "QPushButton");
        QApplication::setFont(appFont(TextRole::labelMedium), "QToolTip");
    }
    if (m_options.source == Source::System) {
        if (app)
            m_systemPaletteDark = paletteIsDark(m_style ? m_style->lastSystemPalette() : QGuiApplication::palette());
        const QDBusConnection bus = m_options.bus ? *m_options.bus : QDBusConnection::sessionBus();
        m_portal = new AppearancePortal(bus, this);
        // The first answer is the starting appearance, not a change: no animation.
        connect(m_portal, &AppearancePortal::colorSchemeChanged, this,
                [this](int, bool initial) { reevaluate(!initial); });
        reevaluate(false);
    } else {
        pushToApplication();
    }
}

ThemeManager::~ThemeManager()
{
    if (m_style)
        m_style->detach();
    if (g_instance == this)
        g_instance = nullptr;
}

ThemeManager *ThemeManager::instance() { return g_instance; }

bool ThemeManager::isAnimating() const { return m_animation->state() == QAbstractAnimation::Running; }

bool ThemeManager::paletteIsDark(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    return window.lightnessF() < text.lightnessF();
}

void ThemeManager::noteSystemPalette(const QPalette &palette)
{
    const bool dark = paletteIsDark(palette);
    if (dark == m_systemPaletteDark)
        return;
    m_systemPaletteDark = dark;
    if (m_options.source != Source::System)
        return;
    // Qt is in the middle of rebuilding its palette: decide after it is done.
    QPointer<ThemeManager> self(this);
    QMetaObject::invokeMethod(
        this, [self] { if (self) self->reevaluate(true); }, Qt::QueuedConnection);
}

void ThemeManager::reevaluate(bool animate)
{
    bool dark = m_systemPaletteDark;
    if (m_portal) {
        if (m_portal->colorScheme() == AppearancePortal::kPreferDark)
            dark = true;
        else if (m_portal->colorScheme() == AppearancePortal::kPreferLight)
            dark = false;
    }
    setDark(dark, animate);
}

void ThemeManager::setDark(bool dark, bool animate)
{
    if (dark == m_targetDark && !isAnimating() && m_current.isDark() == dark) {
        pushToApplication();
        return;
    }
    const bool changedTarget = dark != m_targetDark;
    m_targetDark = dark;
    m_animation->stop();
    m_from = m_current;
    m_to = dark ? AppTheme::dark() : AppTheme::light();
    if (changedTarget)
        Q_EMIT appearanceChanged(dark);
    if (animate) {
        // The application's palette changes once, to the target, when the change starts: a new
        // palette reaches every widget and repolishes it, far too costly for every frame.
        pushToApplication(m_to);
        m_animation->start();
    } else {
        applyStep(1.0);
    }
}

void ThemeManager::finishAnimation()
{
    if (!isAnimating())
        return;
    m_animation->stop();
    applyStep(1.0);
}

void ThemeManager::applyStep(qreal t)
{
    m_current = t >= 1.0 ? m_to : m_from.lerp(m_to, t);
    if (t >= 1.0 && m_paletteDark != m_to.isDark())
        pushToApplication(m_to);
    else
        repaintSurfaces(t >= 1.0);
    Q_EMIT changed();
}

void ThemeManager::repaintSurfaces(bool last)
{
    if (!m_style || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // A frame of a change: the style and every surface that paints from the tokens draw the
    // interpolated theme at their next paint. Only a repaint of what is visible; no palette, no
    // polish, no layout.
    m_style->setTheme(m_current);
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        if (window->isVisible())
            window->update();
    if (!last)
        return;
    // A window's update does not reach every child on every platform (a scroll area's content
    // kept the colours it was painted with when the palette changed, at the start of the change):
    // at the end each shown widget repaints itself, once.
    for (QWidget *window : windows) {
        if (!window->isVisible())
            continue;
        const auto children = window->findChildren<QWidget *>();
        for (QWidget *w : children)
            if (w->isVisible())
                w->update();
    }
}

void ThemeManager::pushToApplication()
{
    pushToApplication(m_current);
}

void ThemeManager::pushToApplication(const AppTheme &paletteTheme)
{
    if (!m_style || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    m_paletteDark = paletteTheme.isDark();
    // A palette without set roles makes Qt rebuild the base palette through the style, which
    // answers with the theme's palette; every widget then gets a palette change and repaints.
    m_style->setTheme(paletteTheme);
    QApplication::setPalette(QPalette());
    QToolTip::setPalette(paletteTheme.palette());
    m_style->setTheme(m_current);
}

const AppTheme &currentTheme()
{
    if (auto *m = ThemeManager::instance())
        return m->theme();
    return AppTheme::light();
}

} // namespace tovalia

#include "moc_theme_manager.cpp"
