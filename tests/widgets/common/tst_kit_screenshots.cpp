// Renders every view of the UI kit in the light and the dark theme to PNG files under the build
// tree ("screenshots/kit" beside this test) for review by eye, and checks that each picture
// shows something.
#include "screenshot_gallery.h"
#include "theme/app_style.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/brand_mark.h"
#include "widgets/common/callout.h"
#include "widgets/common/contact_avatar.h"
#include "widgets/common/copy_field.h"
#include "widgets/common/count_badge.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/list_row.h"
#include "widgets/common/meters.h"
#include "widgets/common/page_body.h"
#include "widgets/common/page_header.h"
#include "widgets/common/shell_scope.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/stat_tile.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/sub_nav.h"
#include "widgets/common/toast_host.h"
#include "widgets/common/toolbar_search.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>
#include <map>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// A page-coloured surface with the kit views under test laid out in a column.
using Stage = ShotStage;

// A window holding the shell's scope above its page area, as the inner shell does.
struct NullHost : ShellHeaderHost {
    // Both overrides are empty and keep no count, so a scope may add or remove its header in any
    // order or number without effect. ShellArea uses this as the host its scope must be given.
    void addHeader() override {}
    void removeHeader() override {}
};

// The constructor stacks one child, area, in a margin-free column, fills the scope with three
// entries, gives it a host and installs it on area. A gallery entry then calls place() to put its
// page header or body into area, which makes that page a descendant of the widget the scope is
// installed on.
class ShellArea : public QWidget {
public:
    explicit ShellArea(int width, int height)
    {
        // Fixes both dimensions, so the picture has the same size whatever the page asks for. A
        // later setFixedSize call replaces these values, and two gallery entries rely on that to
        // cut the height.
        setFixedSize(width, height);
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        area = new QWidget(this);
        // Passing area as the parent installs this layout on it. It must stay a QVBoxLayout: the
        // header entries static_cast area->layout() to that type to add a stretch, and the cast
        // checks nothing at run time.
        new QVBoxLayout(area);
        area->layout()->setContentsMargins(0, 0, 0, 0);
        v->addWidget(area);
        // This id has to equal the id of one of the items set below, here the first one, for the
        // scope to have a current entry among them.
        scope.setCurrentEntryId(u"bookings.calendar"_s);
        scope.setGroupIcon(lineIcon(Icon::calendar));
        // The entries differ on purpose: the first has an icon and 0, the second has 3 and a null
        // icon, the third has 0 and a null icon. One picture therefore covers these combinations.
        scope.setItems({{u"bookings.calendar"_s, u"行事曆"_s, 0, lineIcon(Icon::calendar)},
                        {u"bookings.list"_s, u"預約列表"_s, 3, QIcon()},
                        {u"bookings.services"_s, u"服務項目"_s, 0, QIcon()}});
        // The scope keeps being used after the constructor, so it is handed the member host and
        // not a local. The host is set before install() so that the scope is complete when it is
        // attached to area.
        scope.setHeaderHost(&host);
        scope.install(area);
    }
    // Pages are appended, so they stand in the column in the order of the calls. Adding to the
    // layout also makes area the parent of the page, which is then deleted with it.
    void place(QWidget *page) { area->layout()->addWidget(page); }

    // Declared before scope because members are destroyed in reverse order: the scope, which was
    // given a pointer to this host, goes first. The area widget is a QObject child and outlives
    // both, as children are deleted later, in the QWidget base destructor.
    NullHost host;
    ShellScope scope;
    QWidget *area;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The tokens are read at each paint and not stored, so a repaint after a theme change uses
        // the canvas colour of the new theme.
        p.fillRect(rect(), currentTokens().canvas);
    }
};

// Fewer than two colours, or nearly all of the picture one colour: nothing was drawn.
void pageActions(QList<QWidget *> *out)
{
    // Appends to the caller's list and leaves what is already there. The outlined button comes
    // first and the filled one last, and the header entries pass the list on in that order. Every
    // call builds new buttons, as a widget can sit in one parent only.
    out->append(outlinedButton(u"匯出 CSV"_s));
    out->append(filledButton(u"新增預約"_s));
}

// Each entry pairs a name with a lambda that builds one view and returns it without showing it. To
// add a view, add an entry with a name not yet used; the test slots at the end of the file take
// their rows from this collection.
const ShotGallery &gallery()
{
    // Being a function static, the collection is built at the first call and then shared by
    // render_data() and render(). Building it creates no widgets: those come into being when a
    // lambda is run, by which time the application object that QWidget needs exists. Each run
    // makes a fresh widget, so one picture cannot carry state into the next.
    static const ShotGallery views = {
        {u"buttons"_s,
         [] {
             auto *s = new Stage(520);
             auto *disabled = filledButton(u"停用"_s);
             // Disabled before it joins the row, so the same picture has enabled buttons and a
             // disabled one to compare.
             disabled->setEnabled(false);
             s->row({filledButton(u"儲存"_s), outlinedButton(u"取消"_s), textButton(u"了解更多"_s), disabled,
                     iconButton(lineIcon(Icon::refresh), u"重新整理"_s)});
             return s;
         }},
        {u"standard_controls"_s,
         [] {
             auto *s = new Stage(420);
             auto *edit = new QLineEdit;
             edit->setPlaceholderText(u"店家名稱"_s);
             auto *error = new QLineEdit(u"02-"_s);
             // A dynamic property marks the error state, so a plain QLineEdit can carry it without
             // a subclass. It is set before the edit is first shown, so it is already there when
             // the style polishes the widget.
             error->setProperty(kInputErrorProperty, true);
             auto *disabled = new QLineEdit(u"唯讀"_s);
             disabled->setEnabled(false);
             s->add(edit)->add(error)->add(disabled);
             auto *checked = new QCheckBox(u"啟用提醒"_s);
             checked->setChecked(true);
             auto *radio = new QRadioButton(u"每天"_s);
             radio->setChecked(true);
             // Just one of the two radio buttons is checked: Qt makes radio buttons with the same
             // parent exclusive, so checking both would clear the first.
             s->row({checked, new QCheckBox(u"未勾選"_s), radio, new QRadioButton(u"每週"_s)});
             auto *combo = new QComboBox;
             combo->addItems({u"繁體中文"_s, u"English"_s});
             auto *progress = new QProgressBar;
             // QProgressBar runs from 0 to 100 unless told otherwise, so 40 fills two fifths of
             // the bar.
             progress->setValue(40);
             progress->setTextVisible(false);
             // A bar 4 pixels high has no room for the percentage, hence the text is switched off
             // above.
             progress->setFixedHeight(4);
             s->add(combo)->add(progress);
             return s;
         }},
        {u"app_card"_s,
         [] {
             auto *s = new Stage(420);
             s->add(new AppCard(new KitText(u"卡片內容：今日預約 12 筆"_s)));
             auto *tappable = new AppCard(new KitText(u"可點擊的卡片"_s));
             // The card before this one is left as constructed, so the picture sets a clickable
             // card beside a plain one.
             tappable->setClickable(true);
             s->add(tappable);
             return s;
         }},
        {u"section_card"_s,
         [] {
             auto *s = new Stage(480);
             auto *card = new SectionCard(u"店家資訊"_s, lineIcon(Icon::store),
                                          new KitText(u"營業時間、地址與聯絡方式。"_s));
             card->setSubtitle(u"顧客在預約頁看到的資料"_s);
             card->setGroupKey(u"settings"_s);
             card->setTrailing(textButton(u"編輯"_s));
             s->add(card);
             // The counterpart of the card above: no subtitle, group key or trailing widget, and
             // the last argument, false, leaves out the divider, as its own text says. QMargins
             // takes left, top, right, bottom, so the body has 12 pixels above it and 20 on the
             // other sides.
             auto *plain = new SectionCard(u"今日概況"_s, lineIcon(Icon::barChart),
                                           new KitText(u"沒有分隔線的區塊"_s), QMargins(20, 12, 20, 20), false);
             s->add(plain);
             return s;
         }},
        {u"card_footer"_s,
         [] {
             auto *s = new Stage(480);
             auto *body = new QWidget;
             auto *v = new QVBoxLayout(body);
             v->setContentsMargins(0, 0, 0, 0);
             v->setSpacing(0);
             auto *text = new KitText(u"變更會在儲存後生效。"_s);
             // The inset sits on the text and not on the body layout, because the body has no
             // margins. Moving it to the layout would push the footer in from the card's edges
             // too.
             text->setContentsMargins(20, 20, 20, 20);
             v->addWidget(text);
             v->addWidget(new CardFooter(u"上次儲存：2025/03/05 09:07"_s,
                                         {outlinedButton(u"還原"_s), filledButton(u"儲存"_s)}));
             // Zero card margins, together with the zero margins and spacing of the body, let the
             // footer run the full width of the card.
             s->add(new AppCard(body, QMargins(0, 0, 0, 0)));
             return s;
         }},
        {u"status_pills"_s,
         [] {
             auto *s = new Stage(560);
             QList<QWidget *> tones;
             // Pairs each label with its tone, so the loop below can give all six pills the same
             // treatment. A tone added to the kit needs a pair here to appear in the picture.
             const QList<std::pair<QString, StatusTone>> all = {
                 {u"尚未部署"_s, StatusTone::neutral}, {u"使用中"_s, StatusTone::brand},
                 {u"運作中"_s, StatusTone::success},   {u"需要更新"_s, StatusTone::warning},
                 {u"無法連線"_s, StatusTone::danger},  {u"部署中"_s, StatusTone::info}};
             for (const auto &[label, tone] : all) {
                 auto *pill = new StatusPill(label, tone);
                 pill->setDot(true);
                 tones << pill;
             }
             s->row(tones);
             auto *withIcon = new StatusPill(u"已允許"_s, StatusTone::success);
             withIcon->setIcon(lineIcon(Icon::check));
             // Sets both an icon and a dot, which the pills in the row above do not do, so the
             // picture records how the pill resolves the two together.
             withIcon->setDot(true);
             s->row({withIcon, new StatusPill(u"人工確認"_s, StatusTone::warning), new RolePill(u"owner"_s),
                     new RolePill(u"manager"_s), new RolePill(u"frontdesk"_s), new RolePill(u"staff"_s),
                     new RolePill(u"guest"_s)});
             return s;
         }},
        {u"callouts"_s,
         [] {
             auto *s = new Stage(520);
             // The three callouts go from full to bare: this one has title, icon and trailing
             // button, the next an icon only, the last just text and tone. That shows how the text
             // is placed as the optional parts drop out.
             auto *a = new Callout(u"雲端服務需要更新到最新版本，才能使用這項功能。"_s, StatusTone::warning);
             a->setTitle(u"需要更新"_s);
             a->setIcon(lineIcon(Icon::warning));
             a->setTrailing(filledButton(u"更新"_s));
             s->add(a);
             auto *b = new Callout(u"無法連線到雲端服務。"_s, StatusTone::danger);
             b->setIcon(lineIcon(Icon::error));
             s->add(b);
             s->add(new Callout(u"部署進行中，請稍候。"_s, StatusTone::info));
             return s;
         }},
        {u"icon_chips"_s,
         [] {
             auto *s = new Stage(520);
             QList<QWidget *> chips;
             // All nine chips share one icon and one size, so a difference between them in the
             // picture comes from the group key alone.
             for (const QString &key : {u"overview"_s, u"service"_s, u"customers"_s, u"bookings"_s, u"staff"_s,
                                        u"ai"_s, u"line"_s, u"settings"_s, u"reports"_s}) {
                 auto *chip = new IconChip(lineIcon(Icon::sparkle), 38);
                 chip->setGroupKey(key);
                 chips << chip;
             }
             s->row(chips);
             auto *filled = new IconChip(lineIcon(Icon::chat), 48);
             filled->setGroupKey(u"service"_s);
             filled->setFilled(true);
             auto *explicitColour = new IconChip(lineIcon(Icon::bell), 32);
             // fromRgba takes the alpha from the top byte, so the leading FF is needed: 0x00DB2777
             // would give a fully transparent colour. This chip gets its colour directly and has
             // no group key.
             explicitColour->setColor(QColor::fromRgba(0xFFDB2777));
             s->row({filled, explicitColour});
             return s;
         }},
        {u"meters"_s,
         [] {
             auto *s = new Stage(360);
             s->add(new MeterBar(35, 6));
             // The third argument, 80, is passed only here and lies below the value of 85, so this
             // bar is drawn with its value beyond that argument.
             s->add(new MeterBar(85, 8, 80));
             // 120 and, on the next line, -5 lie outside 0 to 100. They are passed unclamped, so
             // the picture shows what the bar itself does with such values.
             s->add(new MeterBar(120, 5));
             s->add(new MeterBar(-5, 6));
             QList<QWidget *> rings;
             for (double pct : {0.0, 42.0, 100.0, 250.0}) {
                 auto *ring = new RingMeter(pct, 64, 7);
                 // The ring gets the raw value while the figure is capped: for 250.0 the ring is
                 // given 250 and the text reads "100%". QString::number drops trailing zeros from
                 // a double, so 42.0 becomes "42". Both arguments of std::min must be double,
                 // hence 100.0 and not 100.
                 auto *figure = new KitText(QString::number(std::min(pct, 100.0)) + u"%"_s,
                                            textStyle(TextRole::labelLarge));
                 ring->setCenter(figure);
                 rings << ring;
             }
             s->row(rings);
             return s;
         }},
        {u"stat_tiles"_s,
         [] {
             auto *s = new Stage(600);
             auto *a = new StatTile(u"今日預約"_s, u"12"_s, lineIcon(Icon::calendar));
             a->setGroupKey(u"bookings"_s);
             a->setUnit(u"筆"_s);
             a->setCaption(u"比昨天多 3 筆"_s);
             a->setTappable(true);
             auto *b = new StatTile(u"待回覆"_s, u"5"_s, lineIcon(Icon::chat));
             b->setGroupKey(u"service"_s);
             b->setHighlight(true);
             auto *c = new StatTile(u"顧客"_s, u"1,234"_s, lineIcon(Icon::people));
             for (StatTile *t : {a, b, c})
                 t->setMinimumWidth(170);
             s->row({a, b, c});
             return s;
         }},
        {u"rows"_s,
         [] {
             auto *s = new Stage(480);
             auto *card = new QWidget;
             auto *v = new QVBoxLayout(card);
             v->setContentsMargins(0, 0, 0, 0);
             // With no margins and no spacing the rows touch, so the distances seen in the picture
             // are those the rows bring themselves.
             v->setSpacing(0);
             v->addWidget(new KeyValueRow(u"店名"_s, u"晨光咖啡"_s));
             auto *phone = new KeyValueRow(u"電話"_s, u"02-2345-6789"_s);
             phone->setIcon(lineIcon(Icon::person));
             v->addWidget(phone);
             v->addWidget(new AsideTip(lineIcon(Icon::info), u"電話會顯示在預約確認訊息中。"_s));
             auto *helpRow = new QWidget;
             auto *h = new QHBoxLayout(helpRow);
             // The layout around this row adds no spacing, so the 6 pixels on top are all that
             // sets it apart from the tip above.
             h->setContentsMargins(0, 6, 0, 0);
             h->addWidget(new KitText(u"說明"_s));
             h->addWidget(new InlineHelp(u"滑過顯示說明"_s));
             // The stretch takes the spare width and keeps the text and its help mark together at
             // the left.
             h->addStretch();
             v->addWidget(helpRow);
             s->add(new AppCard(card));
             return s;
         }},
        {u"settings_group"_s,
         [] {
             auto *s = new Stage(520);
             // The group mixes a row with a value, a row with subtitle and trailing button, a row
             // with neither, and a plain text that is no SettingsRow, to show how it treats each.
             auto *group = new SettingsGroup;
             auto *a = new SettingsRow(u"店家名稱"_s, lineIcon(Icon::store));
             a->setValue(u"晨光咖啡"_s);
             auto *b = new SettingsRow(u"通知"_s, lineIcon(Icon::bell));
             b->setSubtitle(u"有新對話時通知店員"_s);
             b->setTrailing(outlinedButton(u"設定"_s));
             auto *c = new SettingsRow(u"雲端服務"_s, lineIcon(Icon::cloud));
             auto *other = new KitText(u"其他內容"_s);
             // The text is given its own inset because neither the card, whose margins are zero,
             // nor a SettingsRow provides one for it.
             other->setContentsMargins(20, 12, 20, 12);
             group->addChild(a);
             group->addChild(b);
             group->addChild(c);
             group->addChild(other);
             s->add(new AppCard(group, QMargins(0, 0, 0, 0)));
             return s;
         }},
        {u"copy_fields"_s,
         [] {
             auto *s = new Stage(480);
             s->add(new CopyField(u"https://shop.example.workers.dev/webhook"_s, u" Webhook URL"_s));
             // The empty first argument shows the field with nothing to copy, next to the filled
             // one above.
             s->add(new CopyField(QString(), u"服務網址"_s));
             return s;
         }},
        {u"avatars_and_badges"_s,
         [] {
             auto *s = new Stage(480);
             // The names are picked for their first characters: Chinese, lower-case Latin, spaces
             // only, and an accented capital. The two spaces are the edge case, since they leave
             // no letter to draw. The second argument is empty throughout, and the sizes vary to
             // show how the letter scales.
             s->row({new ContactAvatar(u"陳小明"_s, QString(), 20), new ContactAvatar(u"bob"_s, QString(), 20),
                     new ContactAvatar(u"  "_s, QString(), 20), new ContactAvatar(u"andy"_s, QString(), 20),
                     new ContactAvatar(u"Émile"_s, QString(), 14), new ContactAvatar(u"林"_s, QString(), 27)});
             auto *custom = new CountBadge(7);
             custom->setColor(QColor::fromRgba(0xFF2F6FEB));
             // Zero is the edge case of a badge with nothing to count; 99 and 100 stand on either
             // side of the step from two digits to three. The last badge has a colour of its own.
             s->row({new CountBadge(0), new CountBadge(3), new CountBadge(99), new CountBadge(100), custom});
             s->row({new BrandMark(24), new BrandMark(32), new BrandMark(56)});
             return s;
         }},
        {u"empty_state"_s,
         [] {
             auto *s = new Stage(640);
             // The options are filled in before the view is built, because its constructor takes
             // them as one argument. The buttons in them have no parent until the view takes them
             // in.
             EmptyState::Options o;
             o.bullets = {u"從 LINE 官方帳號接收訊息"_s, u"AI 自動回覆常見問題"_s};
             o.action = filledButton(u"連接 LINE"_s);
             o.secondaryAction = outlinedButton(u"稍後再說"_s);
             o.groupKey = u"service"_s;
             auto *e = new EmptyState(lineIcon(Icon::inbox), u"還沒有對話"_s,
                                      u"顧客傳訊息給官方帳號後，對話會出現在這裡。"_s, o);
             // Asks for much more height than the stage would otherwise need, so the picture shows
             // where the view puts its content in a tall area.
             e->setMinimumHeight(520);
             s->add(e);
             return s;
         }},
        {u"empty_state_compact"_s,
         [] {
             auto *s = new Stage(420);
             EmptyState::Options o;
             o.compact = true;
             // Colours the compact variant directly, where the full one above goes by its group
             // key. There are no bullets and no second action here, so the picture shows the view
             // with those left out.
             o.color = QColor::fromRgba(0xFFE8890C);
             o.action = textButton(u"重新載入"_s);
             s->add(new EmptyState(lineIcon(Icon::calendar), u"今天沒有預約"_s, u"選擇其他日期看看。"_s, o));
             return s;
         }},
        {u"forbidden_state"_s,
         [] {
             auto *s = new Stage(560);
             auto *f = new ForbiddenState(u"只有店主和店長可以使用報表。"_s);
             f->setMinimumHeight(320);
             s->add(f);
             return s;
         }},
        {u"skeletons"_s,
         [] {
             auto *s = new Stage(480);
             // std::nullopt stands where the next line passes 180, so this bar is given no width
             // of its own.
             s->add(new Skeleton(std::nullopt, 14, 6));
             s->add(new Skeleton(180, 30, 9));
             s->add(new SkeletonCard(3));
             s->add(new SkeletonList(4));
             // Differs from the list above in all three arguments it can take here: fewer rows,
             // false for the second and a set size of 48.
             s->add(new SkeletonList(2, false, 48));
             return s;
         }},
        {u"list_rows"_s,
         [] {
             auto *s = new Stage(420);
             auto *card = new QWidget;
             auto *v = new QVBoxLayout(card);
             v->setContentsMargins(0, 0, 0, 0);
             v->setSpacing(0);
             auto *a = new ListRow(u"王小美"_s, new ContactAvatar(u"王小美"_s, QString(), 18),
                                   u"剪髮 · 14:30"_s, new StatusPill(u"已確認"_s, StatusTone::success));
             a->setTappable(true);
             // Selected and tappable, while the second row is tappable only and the third neither,
             // so the three states can be compared.
             a->setSelected(true);
             auto *b = new ListRow(u"李大同"_s, new ContactAvatar(u"李大同"_s, QString(), 18), u"染髮 · 16:00"_s,
                                   new CountBadge(2));
             b->setTappable(true);
             // The title is too long for one line of a 420 stage, and there is no subtitle or
             // trailing widget. The picture shows how a row copes with text that does not fit.
             auto *c = new ListRow(u"只有標題的一列，標題很長很長很長很長很長很長很長很長很長很長"_s,
                                   new IconChip(lineIcon(Icon::person), 32));
             v->addWidget(a);
             v->addWidget(b);
             v->addWidget(c);
             // No margin at the sides lets a selected row reach the card's edges; the 6 pixels
             // above and below keep the first and last row off its top and bottom.
             s->add(new AppCard(card, QMargins(0, 6, 0, 6)));
             return s;
         }},
        {u"sub_nav"_s,
         [] {
             auto *s = new Stage(520);
             // One list serves both bars below, so they differ only in the current key and the
             // last argument. The counts 0, 3 and 120 cover none, one digit and three digits.
             const QList<SubNavItem> items = {{u"all"_s, u"全部"_s, 0, lineIcon(Icon::inbox)},
                                              {u"mine"_s, u"我的"_s, 3, QIcon()},
                                              {u"closed"_s, u"已結束"_s, 120, QIcon()}};
             s->add(new SubNav(items, u"all"_s));
             s->add(new SubNav(items, u"mine"_s, true));
             return s;
         }},
        {u"toolbar_search"_s,
         [] {
             auto *s = new Stage(360);
             s->add(new ToolbarSearch(u"搜尋顧客"_s, 260));
             auto *filled = new ToolbarSearch(u"搜尋"_s, 260);
             // Filled through the inner line edit. QLineEdit hides its placeholder once there is
             // text, so the first search box is the one that shows the hint.
             filled->lineEdit()->setText(u"王小美"_s);
             s->add(filled);
             return s;
         }},
        {u"page_header_plain"_s,
         [] {
             auto *s = new Stage(900);
             // Takes away the stage's own margins so that the header reaches the edges of the
             // picture.
             s->column->setContentsMargins(0, 0, 0, 0);
             auto *h = new PageHeader(u"設定"_s);
             h->setSubtitle(u"店家資訊、回覆規則與通知"_s);
             h->setIcon(lineIcon(Icon::settings));
             QList<QWidget *> actions;
             pageActions(&actions);
             h->setActions(actions);
             s->add(h);
             return s;
         }},
        {u"page_header_shell_wide"_s,
         [] {
             auto *w = new ShellArea(960, 800);
             auto *h = new PageHeader(u"預約"_s);
             h->setSubtitle(u"行事曆與預約列表"_s);
             QList<QWidget *> actions;
             pageActions(&actions);
             h->setActions(actions);
             w->place(h);
             // The stretch takes the height the header does not need, which keeps the header at
             // the top of the area.
             static_cast<QVBoxLayout *>(w->area->layout())->addStretch(1);
             // Replaces the 800 given to the constructor, so the picture is 240 high and not
             // mostly empty canvas. The width must stay the one the entry is about.
             w->setFixedSize(960, 240);
             return w;
         }},
        {u"page_header_shell_narrow"_s,
         [] {
             // The same title and actions as in the wide entry, but in 520 pixels instead of 960
             // and without a subtitle, to show how the header copes with little room.
             auto *w = new ShellArea(520, 800);
             auto *h = new PageHeader(u"預約"_s);
             QList<QWidget *> actions;
             pageActions(&actions);
             h->setActions(actions);
             w->place(h);
             static_cast<QVBoxLayout *>(w->area->layout())->addStretch(1);
             w->setFixedSize(520, 200);
             return w;
         }},
        {u"page_body"_s,
         [] {
             auto *w = new ShellArea(960, 640);
             auto *h = new PageHeader(u"工作台"_s);
             h->setSubtitle(u"今天的概況"_s);
             h->setActions({filledButton(u"新增預約"_s)});
             auto *tile = new StatTile(u"今日預約"_s, u"12"_s, lineIcon(Icon::calendar));
             auto *callout = new Callout(u"有 2 則對話等待真人回覆。"_s, StatusTone::warning);
             // The body takes the header and its sections together, so the header is not placed by
             // itself here. The area keeps its full 640 height, as no smaller size is set
             // afterwards.
             w->place(new PageBody(h, {callout, tile}, 900));
             return w;
         }},
        {u"toast"_s,
         [] {
             auto *s = new Stage(640);
             // The stage has no content of its own in this entry, so without a minimum height
             // there would be little room for the toast.
             s->setMinimumHeight(160);
             // The action needs a callback, but the picture needs only its button, so the lambda
             // is empty. The toast is raised on the host that belongs to this stage and so appears
             // in its picture.
             ToastHost::of(s)->showToast(u"已複製 Webhook URL"_s, ToastHost::kDefaultDurationMs,
                                         ToastHost::Action{u"復原"_s, [] {}});
             return s;
         }},
        {u"app_dialog"_s,
         [] {
             auto *content = new QWidget;
             auto *v = new QVBoxLayout(content);
             v->setContentsMargins(0, 0, 0, 0);
             v->addWidget(new KitText(u"刪除後無法復原。這位顧客的預約紀錄會保留。"_s));
             // The dialog is returned unopened, like the other views. Running it modally here
             // would hold up the lambda until someone closed it.
             auto *d = new AppDialog(u"刪除顧客"_s, lineIcon(Icon::person), content);
             d->setSubtitle(u"王小美"_s);
             d->setDestructive(true);
             d->setShowClose(true);
             d->setActions({outlinedButton(u"取消"_s), filledButton(u"刪除"_s)});
             return d;
         }},
        {u"app_dialog_plain"_s,
         [] {
             auto *d = new AppDialog(u"新增服務"_s, lineIcon(Icon::add), new KitText(u"沒有動作列的對話框"_s));
             // This dialog gets neither actions nor a subtitle, and a maximum width of 360, as the
             // counterpart of the full one above.
             d->setMaxWidth(360);
             return d;
         }},
    };
    return views;
}

} // namespace

class TestKitScreenshots : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenshotRun> run;

private Q_SLOTS:
    // Qt Test calls this once before the other slots. If the check fails, the render rows are not
    // run, so no view is built without a directory to write to.
    void initTestCase()
    {
        run = std::make_unique<ScreenshotRun>(u"screenshots/kit"_s);
        QVERIFY(!run->dir().isEmpty());
    }

    // Ends the run after the last row, while the application still exists. Qt Test calls this even
    // when initTestCase() failed; reset() does nothing on an empty pointer.
    void cleanupTestCase() { run.reset(); }
    // Qt Test pairs this slot with render() by its name and calls it first. The rows it adds
    // decide how often render() runs, so both must be given the same gallery.
    void render_data() { ScreenshotRun::addRows(gallery()); }
    // Called once for each row. The whole gallery is passed and no name, so picking the entry of
    // the current row is left to the run.
    void render() { run->render(gallery()); }
};

// Supplies main() with the application object that widgets need. The moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestKitScreenshots)
#include "tst_kit_screenshots.moc"
