/*
 * Drives the AI settings tab against a scripted cloud and checks how it treats outside model
 * providers: their cards, keys, model lists, usage limits, fallback order and model test. A test
 * first shapes the fake settings document and the fake keys, then signs in with a service version
 * and a role, and then opens the tab, whose first requests read what the fakes hold by then.
 * Results are read back from the widgets, from the form's draft and from the requests the cloud
 * recorded. The tab borrows the stores made at sign-in, so it is a local of the test and is gone
 * before cleanup drops them.
 */
#include "core/json.h"
#include "fake_ai_providers.h"
#include "fake_ai_service.h"
#include "fake_cloud_service.h"
#include "fake_settings_service.h"
#include "layout_check.h"
#include "shown_text.h"
#include "test_util.h"
#include "widgets/ai/ai_external_limits.h"
#include "widgets/ai/ai_model_chain.h"
#include "widgets/ai/ai_model_test.h"
#include "widgets/ai/ai_page_parts.h"
#include "widgets/ai/ai_provider_picker.h"
#include "widgets/ai/ai_settings_form.h"
#include "widgets/ai/ai_settings_tab.h"
#include "models/ai/ai_stores.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/toast_host.h"
#include "workspace_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// Hidden dialogs can still be children of the window, so a second question asked in the same test
// is not mistaken for the first one. Null when no dialog is visible, which has to be checked
// before use.
AppDialog *openDialog(QWidget *window)
{
    for (AppDialog *d : window->findChildren<AppDialog *>())
        if (d->isVisible())
            return d;
    return nullptr;
}

// Finds a dialog's message without an object name, by taking it to be the longest text. This holds
// as long as the message is longer than the title and any other KitText in the dialog. The first
// of two equally long texts wins, and a widget without any gives an empty string.
QString longestText(QWidget *w)
{
    QString best;
    for (KitText *t : w->findChildren<KitText *>())
        if (t->text().size() > best.size())
            best = t->text();
    return best;
}

// Gives an empty string both when the window has no toast host and when the host shows nothing, so
// a comparison with an expected message fails instead of reading a null host.
QString snackOf(QWidget *w)
{
    ToastHost *host = ToastHost::find(w->window());
    return host && host->isShowing() ? host->message() : QString();
}

// The primary model for the tests whose outside models come from the fallback order alone.
const QString kCf = AiSettings::kDefaultModel;

} // namespace

// The fixture is a private base, so cloud, api and ws can be used in here but not through a
// pointer to the test. Qt Test calls init before a test function and cleanup after it, and runs a
// function once for each row of the one with the same name ending in _data.
class TestAiProvidersForm : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeAiService *ai = nullptr;
    // Owned by the cloud, as ai is, so nothing here deletes it. It is replaced for each run, and
    // anything put into its document is gone with the next init.
    FakeSettingsService *settings = nullptr;
    // Built in signIn and not in init, because the stores take the api of the signed-in workspace.
    // The tab gets plain pointers to them, so they have to outlive it.
    std::unique_ptr<AiSettingsStore> store;
    std::unique_ptr<KbStore> kb;

    // To be called after the fakes are filled and before the tab is opened. An empty version
    // stands for a service whose version is not known, which the gates treat differently from an
    // old one.
    void signIn(const QString &version = "0.12.0", const QString &role = "owner")
    {
        signInTo(shopWorkspaceAt(version, role));
        QVERIFY(ws->workspace());
        store = std::make_unique<AiSettingsStore>(api.get());
        kb = std::make_unique<KbStore>(api.get());
        // From here the log holds what the tab sends, so the counts in the tests need no allowance
        // for requests made while signing in.
        cloud->clearRequests();
    }

    // The tab with its form once the settings, the usage and the keys are in.
    std::unique_ptr<AiSettingsTab> openForm(bool waitForKeys = true)
    {
        auto tab = std::make_unique<AiSettingsTab>(api.get(), store.get(), kb.get(), AiHeaderBuilder());
        tab->resize(1200, 900);
        tab->show();
        // On a timeout QTRY_VERIFY leaves with a bare return, which a function returning a pointer
        // does not accept; the lambda returns void and takes it. The tab is handed back even then,
        // and the test goes on with the failure recorded.
        [&] { QTRY_VERIFY(tab->form() && tab->usage()); }();
        // An error counts as an answer too, otherwise the 404 row of gates would wait until the
        // timeout. chainHints passes false, because it looks at the card before the keys arrive.
        if (waitForKeys)
            [&] { QTRY_VERIFY(tab->providers()->loaded() || tab->providers()->error()); }();
        return tab;
    }

    // The "ai" part of the latest settings save. It is null when nothing was saved or the body was
    // no JSON, so a check that some field is absent proves something only once a save is known to
    // have happened.
    Json savedAi()
    {
        const auto puts = cloud->requestsFor("PUT /v1/settings");
        return puts.isEmpty() ? Json() : puts.last().json.value_or(Json())["ai"];
    }

private Q_SLOTS:
    // The cloud has to run before the fakes, which attach themselves to it. The served document
    // holds the on/off value alone; the tests add the fields they are about before they sign in.
    void init()
    {
        QVERIFY(startCloud());
        ai = new FakeAiService(*cloud);
        settings = FakeSettingsService::serve(*cloud);
        settings->document = {{"ai", {{"enabled", true}}}};
    }

    // The stores hold the api of the workspace, so they go before the workspace is ended. Qt Test
    // calls this after a failed test as well.
    void cleanup()
    {
        store.reset();
        kb.reset();
        endWorkspace();
    }

    // The rows part the two reasons for a blocked card: a service that is too old, and one whose
    // version would do but which answers 404 for the providers. The last row shows that an empty
    // version alone blocks nothing once the keys are loaded.
    void gates_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("providersMissing");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("0.5.0") << "0.5.0" << false << true;
        QTest::newRow("providers answered 404") << "0.12.0" << true << true;
        QTest::newRow("empty version, keys loaded") << "" << false << false;
    }

    void gates()
    {
        QFETCH(QString, version);
        QFETCH(bool, providersMissing);
        QFETCH(bool, blocked);
        ai->providersMissing = providersMissing;
        signIn(version);
        auto tab = openForm();
        AiSettingsForm *form = tab->form();
        for (const QString &p : {QString("openai"), QString("gemini")}) {
            ProviderCard *card = form->providerPicker()->card(p);
            QCOMPARE(card->look().blocked, blocked);
            QCOMPARE(card->look().badge, blocked ? QString("需更新雲端客服") : QString("未設定 key"));
            // Compared with the flag instead of just verified, so the update sentence must be
            // missing from an open card as well as present on a blocked one. The opacity check
            // below works the same way.
            QCOMPARE(card->subtitle().startsWith("需要先把雲端客服更新到 0.6.0"), blocked);
            QCOMPARE(card->opacity() < 1.0, blocked);
        }
        // Workers AI is not behind the gate, and it is in use here because the document names no
        // model.
        QCOMPARE(form->providerPicker()->card("workers_ai")->look().badge, "使用中");
        // A blocked card must ignore the activation, so the draft stays on workers_ai; on an open
        // one the same call moves it to gemini.
        form->providerPicker()->card("gemini")->activate();
        QCOMPARE(form->draft().provider, blocked ? QString("workers_ai") : QString("gemini"));
    }

    // A card's reason shows in its tooltip as it is.
    void providerCardReasonTooltipIsPlain()
    {
        ProviderCard card("gemini", {});
        AiProviderCardLook look;
        // The ampersand is the point of this text: mnemonic or markup handling would drop or
        // change it, and the comparison would fail.
        look.reason = "需要先更新 & 重新整理";
        card.setLook(look);
        QCOMPARE(shownToolTip(card.toolTip()), look.reason);
    }

    // The badge and the selection answer different questions. The badge names the provider of the
    // saved model, the selection follows the draft, so after a switch they sit on two cards.
    void switchingShowsThePrefixAndKeepsTheSavedProviderInUse()
    {
        settings->document["ai"]["model"] = "openai:gpt-4.1";
        giveProviderKey(*ai, "openai", "abcd");
        signIn();
        auto tab = openForm();
        AiSettingsForm *form = tab->form();
        // The saved id openai:gpt-4.1 is shown in two parts, the prefix beside the field and the
        // rest in it. That is why the text set next carries no prefix.
        QCOMPARE(form->modelPrefix(), "openai:");
        form->setModelText("gpt-4o");
        form->selectProvider("gemini");
        // Nothing was saved or typed for gemini, so its field starts empty. The gpt-4o typed for
        // openai is kept aside and returns when that provider is selected again further down.
        QCOMPARE(form->modelField()->text(), "");
        QCOMPARE(form->modelPrefix(), "gemini:");
        QCOMPARE(form->modelHint(), "可從上方清單選擇，或直接輸入 Gemini 的模型 ID（例如 gemini-2.5-flash）");
        QCOMPARE(form->providerPicker()->card("openai")->look().badge, "使用中");
        QVERIFY(form->providerPicker()->card("gemini")->look().selected);
        QCOMPARE(form->privacyNote(), "使用外部模型時，顧客訊息與知識庫內容會傳送給 Google 處理。Gemini 免費方案的資料可能被用於改善 Google 的模型；付費方案不會。");
        form->selectProvider("openai");
        QCOMPARE(form->modelField()->text(), "gpt-4o");
        form->setModelText("openai:gpt-4o");
        QCOMPARE(form->modelPrefix(), ""); // the text carries its own
    }

    void modelList()
    {
        settings->document["ai"]["model"] = "openai:gpt-4.1-mini";
        giveProviderKey(*ai, "openai", "abcd", 12);
        signIn();
        auto tab = openForm();
        AiExtModelList *list = tab->form()->extModelList();
        QTRY_COMPARE(list->title(), "OpenAI 模型（12）");
        QCOMPARE(cloud->count("GET /v1/ai/providers/openai/models"), 1); // loaded once, after the frame
        // Twelve models bring up the search field; modelListStates shows that eight do not.
        QVERIFY(list->searchShown());
        QCOMPARE(list->body(), AiExtListBody::rows);
        QCOMPARE(list->rowTexts().first(), "gpt-4.1-mini"); // the label is the id: no second text
        // Here the label differs from the id, so the row shows both, with a full-width space
        // between them.
        QCOMPARE(list->rowTexts().at(1), "GPT Model 1　gpt-model-1");
        QCOMPARE(list->rowPills(0), (QStringList{"省錢快速", "使用中"}));
        QCOMPARE(tab->form()->modelHint(), "已選擇「gpt-4.1-mini」");
        list->tapRow(1);
        QCOMPARE(tab->form()->draft().model, "gpt-model-1");
        // Tapping row 1 moved the draft, so row 0 must have lost its in-use pill. The condition
        // leaves open whether its other pill is still there.
        QVERIFY(list->rowPills(0).isEmpty() || list->rowPills(0) == QStringList{"省錢快速"});

        // No model matches, so the body turns from rows to empty, and the placeholder quotes the
        // search and points to typing the id by hand.
        list->setSearch("zz");
        QCOMPARE(list->body(), AiExtListBody::empty);
        QCOMPARE(list->placeholderText(), "找不到「zz」，可以直接在下方輸入模型 ID。");
        tab->form()->selectProvider("gemini");
        QCOMPARE(list->search(), ""); // emptied with the key input
    }

    // A model chosen with the mouse down the page leaves the page where it was, and each row's
    // radio mark sits on the middle of its label.
    void choosingAModelKeepsThePageWhereItIs()
    {
        settings->document["ai"]["model"] = "openai:gpt-4.1-mini";
        giveProviderKey(*ai, "openai", "abcd", 12);
        signIn();
        auto tab = openForm();
        AiExtModelList *list = tab->form()->extModelList();
        QTRY_COMPARE(list->body(), AiExtListBody::rows);
        // The usage row, read again, comes after the list in the order of the focus.
        await(tab->loadUsage());
        // The focus check at the end needs an active window, because hasFocus is false for the
        // widgets of an inactive one.
        tab->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(tab.get()));
        QScrollArea *page = nullptr;
        // Climbs from the list to the nearest scroll area around it, so the test need not know how
        // deep the list sits in the page.
        for (QWidget *w = list->parentWidget(); w && !page; w = w->parentWidget())
            page = qobject_cast<QScrollArea *>(w);
        QVERIFY(page);
        // The page scrolled down to the list, as a user does to reach it.
        QScrollBar *bar = page->verticalScrollBar();
        // The range is known only after the page has been laid out. With a maximum of 0 the bar
        // would clamp the next value to 0 and the page would not move.
        QTRY_VERIFY(bar->maximum() > 0);
        // Mapped into the coordinates of the scrolled widget, which are also the units of the bar.
        // This puts the top of the list 40 px below the top of the view.
        bar->setValue(list->mapTo(page->widget(), QPoint()).y() - 40);
        QVERIFY(bar->value() > 0);
        QVERIFY(checkLayout(tab.get(), "ai-ext-model-list"));

        // Collected anew on each call, since choosing a model may replace the rows and leave older
        // pointers dangling. findChildren does not promise the order on screen, hence the sort
        // from top to bottom.
        const auto rows = [list] {
            QList<AiHoverRow *> out;
            for (AiHoverRow *r : list->findChildren<AiHoverRow *>())
                if (r->isVisible())
                    out << r;
            std::sort(out.begin(), out.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
            return out;
        };
        for (AiHoverRow *row : rows()) {
            auto *radio = row->findChild<QWidget *>("aiExtModelRadio");
            auto *label = row->findChild<KitText *>("aiExtModelLabel");
            QVERIFY(radio && label);
            const int radioMiddle = radio->mapTo(row, radio->rect().center()).y();
            const int labelMiddle = label->mapTo(row, label->rect().center()).y();
            // One pixel of slack covers the rounding of QRect::center: it gives 9 for a height of
            // 20 and 10 for a height of 21.
            QVERIFY2(std::abs(radioMiddle - labelMiddle) <= 1,
                     qPrintable(QString("%1: radio at %2, label at %3").arg(label->text()).arg(radioMiddle).arg(labelMiddle)));
        }

        const int before = bar->value();
        AiHoverRow *second = rows().at(1);
        // A mouse click on the row and not tapRow, so the press and the focus go the way they do
        // for a user.
        QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(second->width() / 2, second->height() / 2));
        QTRY_COMPARE(tab->form()->draft().model, "gpt-model-1");
        // Lets posted layout and scroll events run first; without this the comparison could come
        // before a jump of the page.
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), before);
        QVERIFY(rows().at(1)->isSelected());
        // If the chosen row lost the focus, it would pass to the next widget in the order, and the
        // scroll area could follow it there and move the page.
        QVERIFY(rows().at(1)->hasFocus());
    }

    void modelListStates()
    {
        settings->document["ai"]["model"] = "openai:gpt-4.1-mini";
        giveProviderKey(*ai, "openai", "abcd", 8);
        // The script answers one request. The retry below gets the fake's own reply with the eight
        // models.
        cloud->script("GET /v1/ai/providers/openai/models", FakeReply::error(502, "upstream", "供應商沒有回應"));
        signIn();
        auto tab = openForm();
        AiExtModelList *list = tab->form()->extModelList();
        QTRY_COMPARE(list->body(), AiExtListBody::error);
        QCOMPARE(list->errorText(), "供應商沒有回應");
        QVERIFY(list->retryButton());
        // Gives the event loop a turn, so an automatic second load would have been sent before the
        // count is read.
        QTest::qWait(0);
        QCOMPARE(cloud->count("GET /v1/ai/providers/openai/models"), 1); // an error stops the automatic loads
        list->retryButton()->click();
        QTRY_COMPARE(list->body(), AiExtListBody::rows);
        QVERIFY(!list->searchShown()); // 8 models
        QCOMPARE(list->title(), "OpenAI 模型（8）");

        tab->form()->selectProvider("gemini");
        QCOMPARE(list->body(), AiExtListBody::noKey);
        QCOMPARE(list->placeholderText(), "設定 API key 後，這裡會列出可用的模型。");
    }

    void savingAKey()
    {
        settings->document["ai"]["model"] = "openai:gpt-4.1-mini";
        giveProviderKey(*ai, "openai", "abcd", 8);
        // Takes back only the configured mark and keeps the eight models, so the reply to a
        // successful save has a list to carry.
        ai->providers["openai"].configured = false;
        signIn();
        auto tab = openForm();
        AiKeyPanel *panel = tab->form()->keyPanel();
        QVERIFY(panel->inputShown());
        QCOMPARE(panel->statusText(), "尚未設定：貼上 API key 後按「儲存並驗證」。");
        QCOMPARE(panel->keyInput()->echoMode(), QLineEdit::Password);
        // Tells input methods not to store the typed text; the password echo above hides it on the
        // screen only.
        QVERIFY(panel->keyInput()->inputMethodHints() & Qt::ImhSensitiveData);

        // Blanks alone are trimmed to nothing and refused in the panel, so the count of requests
        // stays 0.
        panel->keyInput()->setText("   ");
        await(panel->saveKey());
        QCOMPARE(panel->errorText(), "請貼上 API key");
        QCOMPARE(cloud->count("PUT /v1/ai/providers/openai"), 0);

        // The first refusal shows the service's own message. The second shows that a 403 is worded
        // by the panel: its message is replaced by the sentence about the owner.
        const struct {
            FakeReply reply;
            QString error;
        } refusals[] = {
            {FakeReply::json({{"ok", false}, {"error", "invalid_key"}, {"message", "金鑰無效"}}, 422), "金鑰無效"},
            {FakeReply::error(403, "forbidden", "權限不足"), "只有店主可以設定 API key"},
        };
        for (const auto &r : refusals) {
            panel->keyInput()->setText("sk-wrong-key");
            cloud->script("PUT /v1/ai/providers/openai", r.reply);
            await(panel->saveKey());
            QCOMPARE(panel->errorText(), r.error);
            QCOMPARE(panel->keyInput()->text(), "sk-wrong-key"); // kept to be corrected
            // A refused key must not mark the provider as configured, or its models would be
            // offered without a working key.
            QVERIFY(!tab->providers()->keyOf("openai").configured);
        }
        // Typed and not set, because setText does not send textEdited and typing sends both that
        // and textChanged.
        QTest::keyClicks(panel->keyInput(), "x");
        QCOMPARE(panel->errorText(), ""); // any change clears it

        panel->keyInput()->setText("  sk-live-abcdefgh9xQz ");
        await(panel->saveKey());
        const auto puts = cloud->requestsFor("PUT /v1/ai/providers/openai");
        // Compared as a whole object: the blanks around the key are cut, and nothing else travels
        // with it.
        QCOMPARE(puts.last().json.value_or(Json()), Json({{"api_key", "sk-live-abcdefgh9xQz"}}));
        QCOMPARE(panel->keyInput()->text(), "");
        QCOMPARE(snackOf(tab.get()), "OpenAI API key 已驗證並儲存");
        // Of the saved key only the last four characters, 9xQz, are shown again.
        QVERIFY(panel->statusText().startsWith("已設定 •••• 9xQz"));
        QVERIFY(!panel->inputShown());
        QVERIFY(!panel->replaceButton()->isHidden());
        QCOMPARE(tab->form()->extModelList()->title(), "OpenAI 模型（8）"); // the reply carried the list
    }

    void replacingAndRemovingAKey()
    {
        settings->document["ai"]["model"] = "openai:gpt-4.1-mini";
        giveProviderKey(*ai, "openai", "abcd", 8, 1);
        giveProviderKey(*ai, "gemini", "gggg", 8, 1);
        signIn();
        auto tab = openForm();
        AiSettingsForm *form = tab->form();
        AiKeyPanel *panel = form->keyPanel();
        QVERIFY(!panel->inputShown());
        panel->replaceButton()->click();
        QVERIFY(panel->inputShown() && !panel->cancelButton()->isHidden());
        // A half-typed key has to be gone after cancelling, so that opening the input again starts
        // from an empty field.
        panel->keyInput()->setText("sk-half-typed");
        panel->cancelButton()->click();
        QVERIFY(!panel->inputShown());
        QCOMPARE(panel->keyInput()->text(), "");

        // Scripts the reply for the provider of the current draft, so the provider must be
        // selected before this is called. The removal starts only once the confirm button of the
        // dialog has been clicked.
        const auto removeWith = [&](const QString &message, const FakeReply &reply) {
            cloud->script(QString("DELETE /v1/ai/providers/") + form->draft().provider, reply);
            panel->removeButton()->click();
            AppDialog *ask = openDialog(tab->window());
            QVERIFY(ask);
            QCOMPARE(longestText(ask), message);
            ask->findChild<QPushButton *>("aiConfirmButton")->click();
        };
        // The saved model belongs to OpenAI, so the question warns what will happen to the
        // replies. Gemini is not in use and gets the short question further down.
        removeWith("目前的 AI 模型是 OpenAI。移除後 AI 無法再使用 OpenAI，會依「AI 使用順序」改用下一個模型，都無法使用時轉真人客服。建議同時改選其他模型。",
                   FakeReply::error(403, "forbidden", "權限不足"));
        QTRY_COMPARE(snackOf(tab.get()), "移除失敗：只有店主可以移除 API key");
        // One panel serves whichever provider is selected, so the failed removal must be over
        // before the next one is started on it.
        QTRY_VERIFY(!panel->busy());
        QVERIFY(tab->providers()->keyOf("openai").configured);

        form->selectProvider("gemini");
        removeWith("移除後就不能使用 Gemini 的模型，需要時可以再重新設定。", FakeReply::ok());
        QTRY_COMPARE(snackOf(tab.get()), "已移除 Gemini API key");
        QCOMPARE(cloud->count("DELETE /v1/ai/providers/gemini"), 1);
        QTRY_VERIFY(!tab->providers()->keyOf("gemini").configured);
        QCOMPARE(form->providerPicker()->card("gemini")->look().badge, "未設定 key");
    }

    // Both rows run as a manager. With a key the status shows its last four characters, without
    // one it names who can set it.
    void managerSeesNoKeyInput_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<QString>("status");
        QTest::newRow("key set") << true << "已設定 •••• abcd";
        QTest::newRow("no key") << false << "尚未設定，請店主設定 API key。";
    }

    void managerSeesNoKeyInput()
    {
        QFETCH(bool, configured);
        QFETCH(QString, status);
        settings->document["ai"]["model"] = "openai:gpt-4.1-mini";
        if (configured)
            giveProviderKey(*ai, "openai", "abcd");
        signIn("0.12.0", "manager");
        auto tab = openForm();
        AiKeyPanel *panel = tab->form()->keyPanel();
        QCOMPARE(panel->statusText(), status);
        QVERIFY(!panel->inputShown());
        // The lock pill appears only with a key set, while the replace and remove buttons below
        // stay hidden in both rows.
        QCOMPARE(!panel->lockPill()->isHidden(), configured);
        QVERIFY(panel->replaceButton()->isHidden());
        QVERIFY(panel->removeButton()->isHidden());
        QCOMPARE(panel->linkAddress(), QString("https://platform.openai.com/api-keys"));
    }

    // Runs against 0.11.2, for which the order card is hidden. The choice of what to do when the
    // outside model fails therefore sits in this card, under a title that names both.
    void limitsCard()
    {
        settings->document["ai"] = {{"model", "gemini:gemini-2.5-flash"}, {"ext_price_in", 2.5}, {"ext_price_out", 10}};
        giveProviderKey(*ai, "gemini", "gggg");
        signIn("0.11.2");
        auto tab = openForm();
        AiSettingsForm *form = tab->form();
        AiExternalLimitsCard *card = form->extLimitsCard();
        QVERIFY(!card->isHidden());
        QCOMPARE(card->title(), "外部模型的備援與上限");
        QVERIFY(card->fallbackShown());
        QCOMPARE(card->priceInField()->text(), "2.5");
        QCOMPARE(card->priceOutField()->text(), "10");
        // The document stores prices but no token limit, so the chip marked as the default is
        // selected.
        QCOMPARE(card->selectedChip(), "300,000（預設）");

        card->limitField()->clear();
        QGuiApplication::clipboard()->setText("1,000,000");
        // Nine pasted characters come down to the seven digits 1000000, and this number matches a
        // chip.
        card->limitField()->paste();
        QCOMPARE(card->limitField()->text(), "1000000");
        QCOMPARE(card->selectedChip(), "1,000,000");
        card->chooseChip(0);
        QCOMPARE(card->limitField()->text(), "0");
        // Zero means no limit, so the hint turns into a warning to set a spending cap at the
        // provider.
        QCOMPARE(card->limitHint(), "不限制：請務必在 Gemini 後台設定花費上限");
        QVERIFY(card->limitHintWarns());

        card->priceInField()->clear();
        // The letter is filtered out while typing and the dot stays. A lone dot gets through the
        // filter but is no number, so it is caught by the error, which blocks the save.
        QTest::keyClicks(card->priceInField(), "a.");
        QCOMPARE(card->priceInField()->text(), ".");
        QCOMPARE(card->priceError(false), "請輸入數字");
        QVERIFY(!form->isValid());
        QCOMPARE(form->saveBarMessage(), "請先修正標示紅字的欄位");
        card->priceInField()->clear();
        // Zero is a valid price and is sent below as 0.0, unlike the lone dot before it.
        QTest::keyClicks(card->priceInField(), "0");
        QCOMPARE(card->priceError(false), "");

        card->chooseFallback("handoff");
        QCOMPARE(card->fallbackText(), "逾時（15 秒）、API key 失效、額度用完或超過每日上限時，顧客會收到「無法回答時的訊息」並轉真人客服。");
        QVERIFY(form->isDirty());
        await(form->save());
        const Json sent = savedAi();
        QCOMPARE(sent["fallback"], "handoff");
        QCOMPARE(sent["ext_daily_token_limit"], 0);
        QCOMPARE(sent["ext_price_in"], 0.0);
        // A service of this version gets neither the order nor the models remembered per provider.
        QVERIFY(!sent.contains("chain") && !sent.contains("provider_models"));
        QVERIFY(form->chainCard()->isHidden());
    }

    // The primary is a Cloudflare model, so the card shows only because the order holds a Gemini
    // one. From this version the order card decides what follows a failure, so the fallback choice
    // and its part of the title are gone.
    void limitsCardFollowsTheOrder()
    {
        settings->document["ai"] = {{"model", kCf.toStdString()}, {"fallback", "handoff"},
                                    {"chain", Json::array({"gemini:gemini-2.5-flash"})}};
        signIn("0.12.0");
        auto tab = openForm();
        AiSettingsForm *form = tab->form();
        AiExternalLimitsCard *card = form->extLimitsCard();
        QVERIFY(!card->isHidden());
        QCOMPARE(card->title(), "外部模型的上限與費用");
        QVERIFY(!card->fallbackShown());
        QVERIFY(card->priceNote().startsWith("填入 Gemini 公布的模型單價"));

        // Replaces the only outside model by a Cloudflare one, which leaves the limits with
        // nothing to apply to.
        form->chainCard()->edit({AiChainEdit::Kind::replace, 0, "@cf/meta/llama-3.3-70b-instruct-fp8-fast"});
        QVERIFY(card->isHidden());
        card->priceOutField()->setText("1.2.3");
        // setText does not send textEdited, so the signal that typing would give is sent by hand.
        Q_EMIT card->priceOutField()->textEdited("1.2.3");
        QVERIFY(form->isValid()); // a hidden card blocks nothing
        await(form->save());
        QCOMPARE(savedAi()["ext_price_out"], 0.0); // the base value
    }

    void chainCardGate()
    {
        signIn("0.11.2");
        auto tab = openForm();
        AiSettingsForm *form = tab->form();
        QVERIFY(form->chainCard()->isHidden());
        // Any valid edit will do; it makes the form dirty so that the save sends something.
        form->setLimitText("12000");
        await(form->save());
        const Json sent = savedAi();
        // A null value contains no fields either, so without this the next check would pass even
        // if nothing had been sent.
        QVERIFY(sent.is_object());
        QVERIFY(!sent.contains("chain") && !sent.contains("provider_models"));
    }

    void chainEdits()
    {
        settings->document["ai"] = {{"model", "openai:gpt-4.1-mini"},
                                    {"provider_models", {{"gemini", "gemini:gemini-2.5-flash"}}}};
        giveProviderKey(*ai, "openai", "abcd");
        signIn("0.12.0");
        auto tab = openForm();
        AiSettingsForm *form = tab->form();
        AiModelChainCard *chain = form->chainCard();
        QVERIFY(!chain->isHidden());
        QVERIFY(chain->showsDefault());
        // No order is stored, so the default is built: the Cloudflare model first, then the model
        // remembered for Gemini. OpenAI is missing because it is already the primary.
        QCOMPARE(chain->rowTitles(), (QStringList{"Cloudflare Llama 3.1 8B", "Gemini gemini-2.5-flash"}));
        // The primary holds place 1 and the two rows hold 2 and 3, so the next one would be 4,
        // which is also the last place.
        QCOMPARE(chain->addButton()->text(), "新增第 4 順位");
        QVERIFY(!chain->rowButton(0, "往上移")->isEnabled());

        // The first edit turns the default into a custom order, and this brings up the button that
        // restores it.
        chain->rowButton(1, "往上移")->click();
        QVERIFY(!chain->showsDefault());
        QVERIFY(!chain->restoreButton()->isHidden());
        QCOMPARE(chain->rowTitles(), (QStringList{"Gemini gemini-2.5-flash", "Cloudflare Llama 3.1 8B"}));
        // Repeats the primary. The row is accepted but marked as an error that blocks the save.
        // Row index 2 is place 4, since rows count from 0 and start at place 2.
        chain->edit({AiChainEdit::Kind::add, 0, "openai:gpt-4.1-mini"});
        QCOMPARE(chain->addButton()->text(), "已達 4 個順位");
        QVERIFY(!chain->addButton()->isEnabled());
        QCOMPARE(chain->rowHint(2), "和第 1 順位相同，請改選其他模型或刪除");
        QVERIFY(chain->rowHasError(2));
        QCOMPARE(form->saveBarMessage(), "AI 使用順序第 4 順位：和第 1 順位相同，請改選其他模型或刪除");
        QVERIFY(!form->isValid());

        // Deletes row 0 each time and reads the titles again, because the remaining rows move up
        // after a deletion.
        while (!chain->rowTitles().isEmpty())
            chain->rowButton(0, "刪除這個順位")->click();
        QCOMPARE(chain->emptyText(), "沒有備援模型：主要模型無法使用時直接轉真人客服。");
        QVERIFY(form->isValid());
        await(form->save());
        const Json sent = savedAi();
        // An emptied order is sent as an empty array and not left out, which keeps it apart from
        // having no custom order. The fallback turns to handoff with it.
        QCOMPARE(sent["chain"], Json::array());
        QCOMPARE(sent["fallback"], "handoff");
        QVERIFY(!chain->showsDefault()); // still custom after the save
        QCOMPARE(chain->emptyText(), "沒有備援模型：主要模型無法使用時直接轉真人客服。");

        chain->restoreButton()->click();
        QVERIFY(chain->showsDefault());
        QCOMPARE(chain->rowTitles().size(), 2);
    }

    void chainHints()
    {
        settings->document["ai"] = {{"model", kCf.toStdString()}, {"daily_neuron_limit", 10000}, {"fallback", "handoff"},
                                    {"chain", Json::array({"openai:gpt-4.1-mini", "gemini:gemini-2.5-flash"})}};
        // Used equals the limit: 10,000 of 10,000 already counts as reached, and the primary is
        // shown as skipped.
        ai->usedNeurons = 10000;
        ai->neuronLimit = 10000;
        giveProviderKey(*ai, "gemini", "gggg", 12);
        // The delay keeps the keys away long enough for the hints without them to be checked. This
        // reply also decides which row is told that its key is missing.
        cloud->script("GET /v1/ai/providers", FakeReply::ok({{"providers", {{"openai", {{"configured", false}}},
                                                                            {"gemini", {{"configured", true}}}}}})
                                                   .after(300));
        signIn("0.12.0");
        auto tab = openForm(false);
        AiModelChainCard *chain = tab->form()->chainCard();
        QCOMPARE(chain->primaryHint(), "今天已用 10,000／上限 10,000 Neurons・已達上限，會跳過");
        QCOMPARE(chain->rowHint(0), ""); // keys not loaded yet
        QTRY_VERIFY(tab->providers()->loaded());
        QCOMPARE(chain->rowHint(0), "未設定 API key（會跳過）");
        QCOMPARE(chain->rowHint(1), "已設定 API key");
        // The gemini list the menus need is loaded once, after the frame; openai has no key.
        QTRY_VERIFY(tab->providers()->models("gemini").has_value());
        // A turn of the event loop, so a repeated load would show up in the counts.
        QTest::qWait(0);
        QCOMPARE(cloud->count("GET /v1/ai/providers/gemini/models"), 1);
        QCOMPARE(cloud->count("GET /v1/ai/providers/openai/models"), 0);

        // The hint changes only after the usage is read again. It adds the reached token limit to
        // the key state and does not replace it.
        ai->external = {{"provider", "gemini"}, {"degraded", true}};
        await(tab->loadUsage());
        QCOMPARE(chain->rowHint(1), "已設定 API key・今日已達 token 上限，會跳過");
    }

    // 0.6.9 and 0.7.0 lie on the two sides of the gate. An unknown version shows the panel, and a
    // 404 to the test itself can still turn it off, as modelTest shows.
    void modelTestPanelGate_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("shown");
        QTest::newRow("0.7.0") << "0.7.0" << true;
        QTest::newRow("0.6.9") << "0.6.9" << false;
        QTest::newRow("version unknown") << "" << true;
    }

    void modelTestPanelGate()
    {
        QFETCH(QString, version);
        QFETCH(bool, shown);
        settings->document["ai"]["model"] = "openai:gpt-4.1";
        giveProviderKey(*ai, "openai", "abcd");
        signIn(version);
        auto tab = openForm();
        AiSettingsForm *form = tab->form();
        QCOMPARE(!form->testPanel()->isHidden(), shown);
        // The version does not matter for Workers AI: its models have no test panel.
        form->selectProvider("workers_ai");
        QVERIFY(form->testPanel()->isHidden());
    }

    // "測試這個模型": the result box follows the model it tested; nothing is saved; a service
    // without the test turns the panel off for the form's life.
    void modelTest()
    {
        settings->document["ai"]["model"] = "openai:gpt-4.1";
        giveProviderKey(*ai, "openai", "abcd");
        signIn("0.8.0");
        auto tab = openForm();
        AiSettingsForm *form = tab->form();
        AiModelTestPanel *panel = form->testPanel();
        QCOMPARE(panel->button()->text(), "測試這個模型");
        // The test is to run on the draft and not on the saved gpt-4.1, as the request body
        // confirms below.
        form->setModelText("gpt-4.1-mini");
        // One millisecond over the slow limit, so the third line appears although the rounded time
        // reads 8.0 seconds.
        cloud->script("POST /v1/ai/providers/openai/test", FakeReply::ok({{"ms", 8001}, {"reply", "你好，我可以回答"}}));
        panel->button()->click();
        // Read before the event loop has run, so the reply cannot have arrived and the busy state
        // is still there.
        QVERIFY(form->testing());
        QCOMPARE(panel->button()->text(), "正在測試模型…");
        QVERIFY(!panel->button()->isEnabled());
        QTRY_VERIFY(!form->testing());
        // The provider is already in the path, so the model goes out without its openai: prefix.
        QCOMPARE(jsonString(member(*cloud->requestsFor("POST /v1/ai/providers/openai/test").last().json, "model")),
                 "gpt-4.1-mini");
        QCOMPARE(panel->resultLines(),
                 (QStringList{"模型可以正常回答（8.0 秒）", "回覆：「你好，我可以回答」", "回覆偏慢，顧客要等比較久"}));
        QVERIFY(panel->button()->isEnabled());
        QCOMPARE(cloud->count("PUT /v1/settings"), 0);
        QVERIFY(form->isDirty());
        form->setModelText("gpt-4o");
        // The result is kept with the model it was made for: it disappears for another id and
        // returns with all three lines when the first id is typed again.
        QVERIFY(panel->resultLines().isEmpty());
        form->setModelText("gpt-4.1-mini");
        QCOMPARE(panel->resultLines().size(), 3);

        form->setModelText("gpt-4o");
        cloud->script("POST /v1/ai/providers/openai/test", FakeReply::error(400, "invalid_model", "找不到這個模型"));
        panel->button()->click();
        QTRY_VERIFY(!form->testing());
        QVERIFY(panel->resultFailed());
        QCOMPARE(panel->resultLines(), (QStringList{"模型無法正常回答", "找不到這個模型"}));

        // A 404 is read as a service that has no test and not as a failing model. It gives no
        // result box but a hidden panel and a message naming the version needed.
        cloud->script("POST /v1/ai/providers/openai/test", FakeReply::error(404, "not_found"));
        panel->button()->click();
        QTRY_VERIFY(form->testUnsupported());
        QVERIFY(panel->isHidden());
        QCOMPARE(snackOf(tab.get()), "需要先把雲端客服更新到 0.7.0 才能測試模型");
        QCOMPARE(cloud->count("PUT /v1/settings"), 0);
    }

    // The limit is exclusive: exactly 8,000 ms is not slow yet.
    void modelTestSlowLine_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<bool>("slow");
        QTest::newRow("8,000 ms") << 8000 << false;
        QTest::newRow("8,001 ms") << 8001 << true;
    }

    void modelTestSlowLine()
    {
        QFETCH(int, ms);
        QFETCH(bool, slow);
        // Needs no cloud and no tab, since the result is handed to the panel directly.
        AiModelTestPanel panel({});
        AiModelTestResult result;
        result.model = "openai:gpt-4o";
        result.ok = true;
        result.ms = ms;
        panel.setInputs(false, true, result);
        QCOMPARE(panel.slowShown(), slow);
        QCOMPARE(panel.resultLines().size(), slow ? 2 : 1); // no reply line for an empty reply
        panel.setInputs(false, true, std::nullopt);
        QVERIFY(panel.resultLines().isEmpty());
    }
};

// The moc file is included after the class because Q_OBJECT stands in a .cpp here, and its
// generated code needs the full class above it.
QTEST_MAIN(TestAiProvidersForm)
#include "tst_ai_providers_form.moc"
