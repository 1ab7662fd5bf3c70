/*
 * Lays the user editor and the login data screen over a host widget, and builds the column where a
 * staff list shows notes or cards. The editor reports back through the host's callbacks, while the
 * login screen is handed its record by a call looked up at run time. The column is built once;
 * show_cards then follows a refill of the notes.
 */
#include "staff/staff_overlays.h"

#include "services/toast_sink.h"
#include "staff/user_editor.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QScrollArea>

namespace StaffOverlays {

UserEditor *open_editor(QWidget *host, const StaffContext &staff, ToastSink &toasts, const QJsonObject &record,
                        const QString &mode, std::function<void()> reload,
                        std::function<void(const QJsonObject &)> show_credentials)
{
    auto *editor = new UserEditor(staff, toasts, host);
    // The host is the connection's context, so Qt drops the callbacks with it and they may capture
    // the host itself.
    QObject::connect(editor, &UserEditor::created, host, [reload, show_credentials](const QJsonObject &credentials) {
        reload();
        if (!credentials.isEmpty())
            show_credentials(credentials);
    });
    QObject::connect(editor, &UserEditor::updated, host, [reload] { reload(); });
    if (record.isEmpty())
        editor->setup(mode);
    else
        editor->open_edit(record);
    editor->show();
    editor->raise();
    editor->setFocus();
    return editor;
}

QWidget *open_credentials(QWidget *host, const std::function<QWidget *(QWidget *parent)> &factory, ToastSink &toasts,
                          const QJsonObject &credentials)
{
    QWidget *screen = factory ? factory(host) : nullptr;
    if (!screen) {
        toasts.show(ToastKind::Error, QStringLiteral("Модуль недоступен"));
        return nullptr;
    }
    screen->raise();
    // Looked up by string at run time: the screen needs an invokable show_credentials taking a
    // QJsonObject.
    QMetaObject::invokeMethod(screen, "show_credentials", Q_ARG(QJsonObject, credentials));
    return screen;
}

PaintedCards *card_column(QScrollArea *scroll, QBoxLayout *&notes, const QString &name, PaintedCards::Source source)
{
    QWidget *content = UIKit::vbox(8);
    QWidget *holder = UIKit::vbox(8);
    notes = UIKit::box_layout(holder);
    UIKit::box_layout(content)->addWidget(holder);
    auto *rows = new PaintedCards(std::move(source));
    rows->setObjectName(name);
    rows->hide();
    UIKit::box_layout(content)->addWidget(rows);
    UIKit::box_layout(content)->addStretch(1);
    // Set last, once the layouts are filled; the scroll area takes ownership of content.
    scroll->setWidget(content);
    return rows;
}

void show_cards(QBoxLayout *notes, PaintedCards *rows, bool cards)
{
    // Counts the notes, so they must be filled before this call.
    notes->parentWidget()->setVisible(notes->count() > 0);
    rows->setVisible(cards);
    rows->reset();
}

} // namespace StaffOverlays
