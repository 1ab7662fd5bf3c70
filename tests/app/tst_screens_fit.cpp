// Every screen of the app, at every UI scale preset, on phones 360 and 400 px wide: no kit caption
// is cut short and no label is clipped. The screens are built by their layout paths, signed in as
// each role against the demo school on loopback, and laid out once their loads are over.
#include "app/main_window.h"
#include "app/navigator.h"
#include "app_screens.h"
#include "demo_school.h"
#include "fake_school_server.h"
#include "services/config.h"
#include "services/session.h"
#include "settings/settings_store.h"
#include "settings/ui_scale.h"
#include "test_app.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include <memory>

namespace {

int widest_word(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    // A line may break after a hyphen as well as at a space.
    static const QRegularExpression breaks(QStringLiteral("\\s+|(?<=-)"));
    for (const QString &word : text.split(breaks, Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return widest;
}

QString name_of(const QWidget *widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// The columns of the widget the window shows: its width cut by every ancestor's, scroll
// viewports included. Heights are left out: a scroll area shows what lies below on a swipe.
std::pair<int, int> visible_columns(const QWidget *widget)
{
    int left = 0, right = widget->width() - 1, offset = 0;
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        offset += w->x();
        const QWidget *parent = w->parentWidget();
        if (!parent)
            break;
        left = std::max(left, -offset);
        right = std::min(right, parent->width() - 1 - offset);
    }
    return {left, right};
}

// Why a label's text is not seen whole, or empty when it is.
QString label_cut(const QLabel *label)
{
    if (label->text().isEmpty() || label->textFormat() == Qt::RichText)
        return {};
    const QRect inner = label->contentsRect();
    const QFontMetrics metrics(label->font());
    if (label->wordWrap()) {
        if (widest_word(metrics, label->text()) > inner.width())
            return QStringLiteral("a word wider than the label");
        if (label->heightForWidth(label->width()) > label->height() + 1)
            return QStringLiteral("lines taller than the label");
    } else {
        int widest = 0;
        const QStringList lines = label->text().split(QLatin1Char('\n'));
        for (const QString &line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        if (widest > inner.width() + 1)
            return QStringLiteral("wider than the label");
        if (int(lines.size()) * metrics.lineSpacing() > inner.height() + metrics.leading() + 2)
            return QStringLiteral("taller than the label");
    }
    const auto [left, right] = visible_columns(label);
    if (left > 0 || right < label->width() - 1)
        return QStringLiteral("cut at the side by %1").arg(name_of(label->parentWidget()));
    return {};
}

QStringList cut_texts(const QWidget *root)
{
    QStringList cuts;
    for (const KitButton *button : root->findChildren<KitButton *>()) {
        if (button->isVisibleTo(root) && button->caption_cut())
            cuts << QStringLiteral("%1 «%2»: caption cut").arg(name_of(button), button->text());
    }
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(root))
            continue;
        const QString why = label_cut(label);
        if (!why.isEmpty())
            cuts << QStringLiteral("%1 «%2»: %3").arg(name_of(label), label->text(), why);
    }
    for (const KitOptionButton *option : root->findChildren<KitOptionButton *>()) {
        if (!option->isVisibleTo(root) || option->currentText().isEmpty())
            continue;
        // The choice shown whole: on one line, or on more with the button as tall as they need.
        const QFontMetrics metrics(option->font());
        const int room = option->width() - KitLook::field_text_inset(option) -
            metrics.horizontalAdvance(QStringLiteral("▾")) - UIKit::px(10) - UIKit::px(16);
        if (metrics.horizontalAdvance(option->currentText()) > room && option->height() < option->sizeHint().height())
            cuts << QStringLiteral("%1 «%2»: choice cut").arg(name_of(option), option->currentText());
    }
    for (const KitLineEdit *field : root->findChildren<KitLineEdit *>()) {
        if (!field->isVisibleTo(root) || !field->text().isEmpty() || field->placeholderText().isEmpty())
            continue;
        const QMargins m = field->textMargins();
        const int room = field->width() - m.left() - m.right() - 4; // QLineEdit's own gap of 2 each side
        const bool fits = QFontMetrics(field->font()).horizontalAdvance(field->placeholderText()) <= room;
        if (!fits && (!field->placeholder_wrapped() || field->height() < field->sizeHint().height()))
            cuts << QStringLiteral("%1 «%2»: placeholder cut").arg(name_of(field), field->placeholderText());
    }
    return cuts;
}

bool settled(const QWidget *root)
{
    for (const QWidget *w : root->findChildren<QWidget *>(QString::fromLatin1(UIKit::BUSY_OVERLAY_NAME))) {
        if (w->isVisibleTo(root))
            return false;
    }
    for (const KitShimmer *w : root->findChildren<KitShimmer *>()) {
        if (w->isVisibleTo(root))
            return false;
    }
    return true;
}

} // namespace

class TestScreensFit : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void every_screen_shows_its_texts_whole_data();
    void every_screen_shows_its_texts_whole();

private:
    std::unique_ptr<FakeSchoolServer> server_;
    std::unique_ptr<DemoSchool> school_;
    std::unique_ptr<TestApp> app_;
};

void TestScreensFit::init()
{
    server_ = std::make_unique<FakeSchoolServer>();
    QVERIFY(server_->start());
    school_ = std::make_unique<DemoSchool>(*server_);
    app_ = std::make_unique<TestApp>();
    Config(app_->dir.folder(), app_->system).save_overrides(server_->base_url(), QString());
    app_->start().settings().set_onboarding_done(true);
}

void TestScreensFit::cleanup()
{
    UiScale::set_factor(UiScale::DEFAULT_FACTOR);
    UIKit::set_theme_mode(UIKit::MODE_DARK);
    if (app_ && app_->services)
        QCoro::waitFor(app_->services->session().vault_idle());
    app_.reset();
    school_.reset();
    server_.reset();
}

void TestScreensFit::every_screen_shows_its_texts_whole_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("path");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("theme");
    const QStringList paths = app_screens().paths();
    // The teacher's sections differ from the student's; the other screens are the same for both.
    const QStringList teachers = {
        Config::scene_for_tab(QStringLiteral("instructor")), Config::scene_for_tab(QStringLiteral("theory")),
        Config::scene_for_tab(QStringLiteral("journal")),    Config::scene_for_tab(QStringLiteral("slots")),
        Config::scene_for_tab(QStringLiteral("home")),       Screens::MAIN};
    for (const char *login : {"student", "teacher"}) {
        for (const QString &path : paths) {
            if (QLatin1String(login) == QLatin1String("teacher") && !teachers.contains(path))
                continue;
            const QList<QJsonObject> presets = SettingsStore::scale_presets();
            for (const QJsonObject &preset : presets) {
                const double scale = SettingsStore::scale_of(preset.value(QStringLiteral("value")));
                // The light theme draws other borders and fills: it is shown too at the largest
                // scale, where the room is tightest.
                QStringList themes{UIKit::MODE_DARK};
                if (&preset == &presets.constLast())
                    themes << UIKit::MODE_LIGHT;
                for (const QString &theme : themes) {
                    for (const int width : {360, 400})
                        QTest::addRow("%s %s %.2f %d %s", login, qPrintable(path), scale, width, qPrintable(theme))
                            << QString::fromLatin1(login) << path << scale << width << theme;
                }
            }
        }
    }
}

void TestScreensFit::every_screen_shows_its_texts_whole()
{
    QFETCH(QString, login);
    QFETCH(QString, path);
    QFETCH(double, scale);
    QFETCH(int, width);
    QFETCH(QString, theme);
    AppServices &services = *app_->services;
    QVERIFY(QCoro::waitFor(services.session().login_with_password(login, login)).ok);
    UiScale::set_factor(scale);
    UIKit::set_theme_mode(theme);
    MainWindow window(services);
    window.resize(width, 800);
    Navigator navigator(services, window, app_screens());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (navigator.change_screen(path) != Navigator::OK)
        QSKIP("the screen is not built for this account");
    QWidget *screen = navigator.current_screen();
    QVERIFY(screen);
    // A screen starts its loads from the event loop, so it may look settled before the first
    // request has gone: settled means no overlay or shimmer and no new request for a while.
    qsizetype requests = -1;
    int quiet_looks = 0;
    QTRY_VERIFY([&] {
        const qsizetype now = server_->requests().size();
        quiet_looks = now == requests && settled(screen) ? quiet_looks + 1 : 0;
        requests = now;
        return quiet_looks >= 3;
    }());
    // Entrances and other motion run on the kit's clock: let them end.
    for (int step = 0; step < 20; ++step) {
        app_->clock.advance(100);
        QCoreApplication::processEvents();
    }
    // ZORVEL_PICTURES_DIR=<dir>: a picture of each screen as checked, for a reader to look at.
    if (const QString folder = qEnvironmentVariable("ZORVEL_PICTURES_DIR"); !folder.isEmpty()) {
        QString file = QStringLiteral("%1-%2-%3-%4-%5.png").arg(login, path).arg(scale).arg(width).arg(theme);
        window.grab().save(folder + QLatin1Char('/') + file.replace(QLatin1Char('/'), QLatin1Char('_')));
    }
    const QStringList cuts = cut_texts(&window);
    QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QStringLiteral("\n  ")).prepend(QStringLiteral("\n  "))));
}

QTEST_MAIN(TestScreensFit)
#include "tst_screens_fit.moc"
