/*
 * Shows an icon, wrapping text and an optional action on a strip tinted with one accent colour.
 * The strip and its icon both ask accent() while painting and store no colour, so a repaint is
 * enough to pick up another theme. The text goes to the label and the accessible name together.
 */
#include "widgets/shell/shell_banner.h"

#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tovalia {

namespace {

// The banner's icon, painted in the accent.
class BannerIcon : public QWidget {
public:
    BannerIcon(const QIcon &icon, std::function<QColor()> color, QWidget *parent)
        : QWidget(parent), m_icon(icon), m_color(std::move(color))
    {
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintIcon(p, m_icon, QRectF(rect()), m_color());
    }

private:
    QIcon m_icon;
    std::function<QColor()> m_color;
};

} // namespace

ShellBanner::ShellBanner(const QIcon &icon, const QString &text, AccentFn accent, QWidget *action, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_accent(std::move(accent)), m_action(action)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 8, 16, 9); // the border takes the last pixel
    row->setSpacing(12);
    // `this->` is needed: the constructor's own `accent` parameter hides the method and has
    // already been moved from.
    m_iconBox = new BannerIcon(icon, [this] { return this->accent(); }, this);
    row->addWidget(m_iconBox, 0, Qt::AlignVCenter);
    m_text = new KitText(text, textStyle(TextRole::bodyMedium), this);
    m_text->setColorFn([](const AppTheme &t) { return t.scheme.onSurface; });
    m_text->setWordWrap(true);
    // Stretch 1 gives the text the spare width and pushes the action to the end.
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    if (action) {
        action->setParent(this);
        row->addWidget(action, 0, Qt::AlignVCenter);
    }
    setAccessibleName(text);
}

QString ShellBanner::text() const { return m_text->text(); }

void ShellBanner::setText(const QString &text)
{
    m_text->setText(text);
    setAccessibleName(text);
}

// Without an accent function the scheme's primary colour is used, since calling an empty
// std::function throws.
QColor ShellBanner::accent() const { return m_accent ? m_accent(currentTheme()) : currentScheme().primary; }

void ShellBanner::paintEvent(QPaintEvent *)
{
    const QColor a = accent();
    QPainter p(this);
    p.fillRect(rect(), withAlpha(a, backgroundAlpha(currentTokens().isDark)));
    // Drawn over the tinted background, so the two alphas add up: in light, 1 - 0.92 × 0.78, about
    // 28 % accent.
    p.fillRect(QRect(0, height() - 1, width(), 1), withAlpha(a, kBorderAlpha));
}

} // namespace tovalia

#include "moc_shell_banner.cpp"
